// The version, given once: the project's VERSION in CMakeLists.txt (major.minor), the same on
// the title, from --version, on the man pages and on the package.
#pragma once

const char* sonoprobe_version();   // "major.minor", as --version prints it
const char* sonoprobe_title();     // "Sonoprobe major.minor": the program's title
