#pragma once

// The library tests run as on a file system without hard links (exFAT or FAT on a card, many FUSE
// and network mounts): link and linkat fail with EPERM. The number of calls made so far.
int HardLinkCalls();
