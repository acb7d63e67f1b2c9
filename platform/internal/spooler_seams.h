// Internal to the spooler implementations: the state behind platform/testing/spooler_for_testing.h.
#pragma once

namespace plat::spool::seams {

// True (and counts it) when this enumeration call must report an insufficient
// buffer.
bool TakeForcedInsufficientBuffer();

// Resets what the platform file keeps for the seams (the spooler override).
void ResetPlatformSeamsForTesting();

}  // namespace plat::spool::seams
