// How many processors this process may run on, for work split across threads.
#pragma once

namespace orvela::platform {

// The processors in the process's affinity mask (at least 1).
unsigned ProcessorsAvailable();

}  // namespace orvela::platform
