#pragma once

// What the tick buttons ask of the tick recount: kind 1 sets `ticked` of every phone to
// `value`, kind 2 inverts `ticked` of every shown phone, kind 3 sets `ticked` of every
// shown phone to `value`.
struct TickAction {
    int kind = 0;
    bool value = false;
};

// The window that shows the phone list (the main window), as its tiles, rows and tree rows
// reach it: they call it directly, inside their own UI events.
class DeviceListHost {
public:
    // Recounts the displayed, shown and ticked phones after a tick or a selection change,
    // applying `action` first when given; re-lays the page or list unless `noRebuild`.
    // False when nothing was or is displayed (the counts are left alone).
    virtual bool ApplyTickAction(bool noRebuild, const TickAction* action) = 0;
    // The group rows' counts and tick pictures, and every device row, from the records.
    virtual void RefreshDeviceTree() = 0;

protected:
    ~DeviceListHost() = default;
};
