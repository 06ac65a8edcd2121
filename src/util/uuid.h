#pragma once

#include <string>

namespace qm {

// A random version-4 UUID in its 36-character lower-case form, from the
// operating system's random generator.
std::string uuid_v4();

}  // namespace qm
