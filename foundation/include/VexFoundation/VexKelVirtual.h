// VexKelVirtual: the virtual base of the foundation's containers.
//
// Virtual table, in slot order: GetMetaClass, the destructor, GetDynamicMemoryBytes,
// GetStaticMemoryBytes. Heap instances are created and released through the class's
// own operator new / operator delete.
#ifndef VEXFOUNDATION_VEXKELVIRTUAL_H
#define VEXFOUNDATION_VEXKELVIRTUAL_H

#include <cstddef>
#include <cstdint>

#include "VexFoundationExport.h"

// Run-time type record: a class name and the record of the base class, if any.
class VEXFND_API VexKelVirtualMetaClass {
 public:
  constexpr VexKelVirtualMetaClass(const char* name, const VexKelVirtualMetaClass* parent)
      : _name(name), _parent(parent) {}
  const char* GetName() const { return _name; }
  const VexKelVirtualMetaClass* GetParent() const { return _parent; }

 private:
  const char* _name;
  const VexKelVirtualMetaClass* _parent;
};

class VEXFND_API VexKelVirtual {
 public:
  VexKelVirtual() = default;
  VexKelVirtual(const VexKelVirtual&) = default;
  VexKelVirtual& operator=(const VexKelVirtual&) = default;

  // The type record of the object; derived classes without one of their own answer the base's.
  virtual const VexKelVirtualMetaClass& GetMetaClass() const;
  virtual ~VexKelVirtual();
  // Bytes held on the heap by the object (not counting the object itself); 0 for the base.
  virtual std::uint64_t GetDynamicMemoryBytes() const;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* block) noexcept;

  static const VexKelVirtualMetaClass MetaClass;

 protected:
  // Bytes of the object itself: the size of the base part.
  virtual std::uint64_t GetStaticMemoryBytes() const;
};

#endif
