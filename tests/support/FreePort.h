#pragma once

// A loopback TCP port free at the time of the call (the kernel's pick for port 0).
int freePort();
