#pragma once

class VideoFrameRender;

// The phone's preview tile of the main window as its session reaches it. Called on the UI
// thread except GetVideoDisplay, which the session reads under its session mutex. A tile
// calls its session's SetPreviewItem(nullptr) before its view goes, so that the session's
// output leaves the view first.
class IPreviewTile {
public:
    virtual ~IPreviewTile() = default;

    virtual VideoFrameRender* GetVideoDisplay() = 0;
    // The tile's orientation: 1 portrait, 0 landscape.
    virtual void SetOrientation(int direction) = 0;
    virtual void SetTileSize(int a, int b, int c) = 0;
    virtual void RefreshInfo() = 0;
    virtual void RefreshSyncState() = 0;
};
