#pragma once

// The data source's listener: called on the library's listener thread (or, in scripted
// tests, on the thread that raises the callback). Every slot has a default that does
// nothing, so a client overrides only what it needs.
class SWDataSourceListener {
public:
    virtual ~SWDataSourceListener() = default;

    virtual void onReconnecting(int /*attempt*/) {}
    virtual void onConnected() {}
    virtual void onPlayStarted() {}
    virtual void onError(int /*code*/, const char* /*text*/) {}
    virtual void onDisconnected(int /*code*/) {}
    virtual void onScreenRotation(int /*rotation*/) {}
    virtual void onSensorInput(int /*type*/, int /*state*/) {}
    virtual void onSensorInput(int /*type*/, int /*state*/, const char* /*extra*/) {}
    virtual void onStatisticsJson(const char* /*json*/) {}
    virtual void onControlUserCount(int /*count*/) {}
    virtual void onControlQueryAuthReq(const char* /*text*/) {}
    virtual void onControlAuthChangeNotify(const char* /*text*/) {}
    virtual void onControlTime(int /*seconds*/) {}
    virtual void onCopyToRemoteRes(int /*result*/) {}
    virtual void onVideoLevelChanged() {}
    virtual void onScreenSharing(int /*state*/) {}
    virtual void onTransparentMsgReq(const char* /*text*/) {}
    virtual void onTransparentMsgRes(const char* /*text*/) {}
    virtual void onCloudAppNotification(const char* /*text*/) {}
    virtual void onOutputBright(int /*level*/) {}
    virtual void onOutputCursor(const char* /*text*/) {}
    virtual void onRemoteMessage(const char* /*json*/) {}
    virtual void onGameScreenshots(const char* /*text*/) {}
    virtual void onRecvKeyboardType(int /*type*/) {}
    virtual void onRecvSdkInfoR(const char* /*text*/) {}
    virtual void onRecvNavBarStateR(int /*state*/) {}
    virtual void onRecvKeyboardActiveR(int /*state*/) {}
    virtual void onWsShakeNotification(const char* /*text*/) {}
    virtual void onGatWayNotify(const char* /*text*/) {}
    virtual void onP2pNotify(const char* /*text*/) {}
    virtual void onTcpNotification(const char* /*text*/) {}
    virtual void onVideoQualityChange(int /*quality*/) {}
};
