// Fixtures of the track export's in-process tests, shared by the tests of
// every system and those of one.
#pragma once

#include "support/file_layer_fixture.hpp"

namespace orvantis::testing {

// In-process runs in a fresh folder.
class ExportInProcess : public InFolder {};

}  // namespace orvantis::testing
