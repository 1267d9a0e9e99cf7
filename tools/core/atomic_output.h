// Output files that appear whole or not at all: the mesh is written to a temporary file in
// the target's directory and renamed into place; the temporary file is removed on any
// failure and when the process is interrupted by a signal.
#ifndef VEXCLD_TOOLS_ATOMIC_OUTPUT_H
#define VEXCLD_TOOLS_ATOMIC_OUTPUT_H

#include <string>
#include <string_view>
#include <vector>

#include "VexCldMeshIO.h"

namespace vexcld::tool {

// Checks before any work is done: a known extension (usage error otherwise), a target that
// is not the input itself (usage error), and no existing file unless force is set (output
// error).
void CheckOutputTarget(const std::string& input, const std::string& output, bool force);

// The checks of CheckOutputTarget but the extension's, for an output of any kind: a target
// that is none of the inputs (usage error), no directory, and no existing file unless force
// is set (output error).
void CheckOutputPlace(const std::vector<std::string>& inputs, const std::string& output,
                      bool force);

// Writes bytes to output atomically, as WriteMeshAtomically writes a mesh.
void WriteBytesAtomically(const std::string& output, std::string_view bytes, bool force);

// Writes mesh to output atomically. Without force an existing file is never replaced, also
// when it appears while the mesh is being written. progress follows the writer. Throws
// VexCldToolError (output).
void WriteMeshAtomically(const std::string& output, const io::MeshData& mesh, bool force,
                         const io::WriteProgress& progress = {});

// Blocks, on the calling thread and the threads it starts from now on, the signals whose
// handler removes the temporary file. A thread that works beside the writer calls it, so
// that those signals are taken by the writing thread, which then stops writing: taken on
// another thread, the writer could open the removed file's name again before the process
// ends.
void BlockOutputCleanupSignals();

}  // namespace vexcld::tool

#endif
