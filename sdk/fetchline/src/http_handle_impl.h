#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include <skysdk/state_word.h>

#include "asyn_oper.h"
#include "fetchline/http_handle.h"

namespace fetchline {

class CHttpHandle final : public std::enable_shared_from_this<CHttpHandle>,
                          public IHttpHandleInterface,
                          public IAsynOperInterface {
public:
    CHttpHandle() = default;
    ~CHttpHandle() override;
    CHttpHandle(const CHttpHandle&) = delete;
    CHttpHandle& operator=(const CHttpHandle&) = delete;

    int Init(const char* url, const char* extra, int method, std::shared_ptr<IHttpHandleNotic> notic,
             int connectTimeoutMs, int timeoutMs, void* userData) override;
    int Close() override;
    int Release() override;
    int SetPostFields(const char* body) override;
    int SendWSData(std::shared_ptr<std::vector<uint8_t>> data, int type, size_t* sent) override;
    int SetVerbose() override;
    int SetDownloadFile(const char* path) override;
    int SetProgress(bool on) override;
    int SetSslVerify(const char* caPath) override;
    int SetHeaders(const std::list<std::string>& headers) override;
    int SetReadFunction(int64_t uploadSize) override;
    void* GetUserData() override { return userData; }
    const std::string& GetUrl() override { return url; }
    const std::string& GetExtra() override { return extra; }
    const std::string& GetResponseBody() override { return m_body; }
    int32_t GetResponseCode() override;

    int DoAsynOper(std::shared_ptr<AsynOperReq> req, std::shared_ptr<CHttpFrame> frame) override;
    bool OnClose(std::shared_ptr<AsynOperReq> req) override;

    // Called by AddHttpReq: the frame whose multi handle runs this transfer.
    void BindFrame(std::shared_ptr<CHttpFrame> frame) { m_frame.store(std::move(frame)); }
    // The transfer finished: the download file's buffered bytes go to disk before the
    // caller is told, so the file is complete when OnHttpResult reads it. 0 or -1.
    int FinishDownload();
    std::shared_ptr<IHttpHandleNotic> Notic() const { return notic; }

    // Tests only (hidden in the shared library): talk TLS to a peer without verifying it.
    int DisableTlsVerifyForTesting();

private:
    bool Settable() const { return state.Is(skysdk::LifeState::kReady) && m_easy != nullptr; }
    int RemoveFromMulti(const std::shared_ptr<CHttpFrame>& frame);
    void SendNow(const std::shared_ptr<std::vector<uint8_t>>& data, unsigned flags, size_t* sent);
    void CleanUp();
    void CloseDownloadFile();
    void OnWebSocketChunk(const char* data, size_t length);

    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static int OnXferInfo(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    static int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);

    CURL* m_easy = nullptr;
    std::string url;
    int method = kHttpGet;
    std::string extra;
    void* userData = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_downloadPath;
    FILE* m_downloadFile = nullptr;
    std::string m_body;
    std::string m_postFields;
    std::shared_ptr<IHttpHandleNotic> notic;
    // The libcurl private pointer and the user pointer of every libcurl callback; keeps
    // the handle alive as long as libcurl may call back.
    std::shared_ptr<CHttpHandle>* m_self = nullptr;
    std::atomic<std::shared_ptr<CHttpFrame>> m_frame;
    // In a frame's multi handle: from a successful add until it is removed again.
    std::atomic<bool> m_inMulti{false};
    bool m_customCa = false;
    skysdk::StateWord state;
};

}  // namespace fetchline
