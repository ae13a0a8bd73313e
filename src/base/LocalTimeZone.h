#pragma once

// The machine's time zone for the life of the process. Without TZ the C library looks at
// /etc/localtime again on every local-time conversion, and a plan converts work dates and
// row dates many times per leg; naming the same file once keeps the zone the machine has,
// read at start. A TZ the user set is left alone. Call before anything converts a time.
void pinLocalTimeZone();
