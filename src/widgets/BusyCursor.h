#pragma once

#include <functional>

// The host's mouse cursor: busy (hourglass) or default. Like the screen-wide cursor of the
// desktop it is a setting, not a stack: setting it busy twice and default once gives default.
// The host installs the applier that changes the real cursor; until then only the state is
// kept, so logic and tests can run without a display.
class BusyCursor
{
public:
    using Applier = std::function<void(bool busy)>;

    static void setBusy(bool busy);
    static bool isBusy();

    // Installs what changes the real cursor; returns the previous applier (null: none).
    static Applier install(Applier applier);
    // The applier of the desktop host: the application's override cursor.
    static Applier overrideCursorApplier();
};

// Busy for the life of the scope, back to the default cursor on every exit, failures included.
class BusyCursorScope
{
public:
    BusyCursorScope() { BusyCursor::setBusy(true); }
    ~BusyCursorScope() { BusyCursor::setBusy(false); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};
