// The texts inlined into every page, built in from their files: the 3D
// library and its orbit controls (Debian's libjs-three) and the page's own
// script and style.
#pragma once

#include <string_view>

extern const std::string_view kThreeJs;
extern const std::string_view kOrbitControlsJs;
extern const std::string_view kPageJs;
extern const std::string_view kPageCss;
