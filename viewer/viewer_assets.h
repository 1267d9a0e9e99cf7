// The sources of the page that `vexcld view` writes, built into the command. Each is empty
// when the build had no copy of it: the renderer is fetched when the command is built
// (scripts/fetch-viewer-deps.sh) and is missing when that could not be done.
#ifndef VEXCLD_VIEWER_ASSETS_H
#define VEXCLD_VIEWER_ASSETS_H

#include <string_view>

namespace vexcld::viewer {

std::string_view GetPage();             // the page: markup and style, with the places marked
std::string_view GetScript();           // the viewer's own script
std::string_view GetRenderer();         // three.js, its exports as one object THREE
std::string_view GetRendererLicence();  // its licence text
std::string_view GetRendererVersion();

}  // namespace vexcld::viewer

#endif
