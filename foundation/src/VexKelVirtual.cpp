#include "VexFoundation/VexKelVirtual.h"

#include <new>

const VexKelVirtualMetaClass VexKelVirtual::MetaClass("VexKelVirtual", nullptr);

const VexKelVirtualMetaClass& VexKelVirtual::GetMetaClass() const { return MetaClass; }

VexKelVirtual::~VexKelVirtual() = default;

std::uint64_t VexKelVirtual::GetDynamicMemoryBytes() const { return 0; }

std::uint64_t VexKelVirtual::GetStaticMemoryBytes() const { return sizeof(VexKelVirtual); }

void* VexKelVirtual::operator new(std::size_t bytes) { return ::operator new(bytes); }

void VexKelVirtual::operator delete(void* block) noexcept { ::operator delete(block); }
