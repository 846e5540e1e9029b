#pragma once

// Blocks per case of the hostile host, set from the command line.
extern int hostileBlocksPerCase;
