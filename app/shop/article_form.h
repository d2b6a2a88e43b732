#pragma once

#include <array>
#include <memory>
#include <string>

#include "browser/cef_control.h"
#include "shop/article_info.h"
#include "ui/comp/shadow_wnd_base.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/tab_box.h"

// A row of the article lists: the title, the date and the cover.
class ArticleItem : public ui::ListContainerElement {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/article_item.xml";
    static constexpr int kHeight = 72;

    void SetArticle(std::shared_ptr<ArticleInfo> article);
    const std::shared_ptr<ArticleInfo>& article() const { return article_; }

private:
    std::shared_ptr<ArticleInfo> article_;
};

// "活动公告": the service's articles by type, one tab each with a badge of the recent unread
// ones; an article's page opens over the lists in the browser control. The first opening
// only counts; choosing a tab loads it again and marks what it shows read, and an empty
// badge on the first tab takes the main window's red dot away (3062). One at a time.
class ArticleForm : public nim_comp::ShadowWndBase {
public:
    static constexpr int kTabs = 4;

    explicit ArticleForm(ui::HWND owner) : owner_(owner) {}

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"article_form.xml"; }
    ui::Control* CreateControl(const std::wstring& name) override;
    void InitWindow() override;

    void RequestArticles(int type, int pageSize, bool firstLoad);
    void FillArticleList(int type, bool firstLoad, const ArticleList& articles);
    void ShowArticle(const std::shared_ptr<ArticleInfo>& article);

    static int PageSizeOf(int type) { return type == 0 ? 30 : 10; }

private:
    const ui::HWND owner_;
    ui::TabBox* tab_box_ = nullptr;
    ui::Control* box_content_ = nullptr;
    nim_comp::CefControl* cef_control_ = nullptr;
    int last_type_ = 0;
};

// The notice button: brings the open window to the front, or opens a new one without a
// parent, centred on the screen.
ArticleForm* ShowArticleForm(ui::HWND mainWindow);

// The main window's one unread check after sign-in: the first page of all articles; at the
// first recent one not marked read (asked through 3060) the notice button gets its red dot
// (3062 with 1). It never takes the dot away.
void RequestArticleList(ui::HWND mainWindow);
// Its answer, on the net thread: at the first recent article the main window has no read
// mark for, 3062 with 1; nothing otherwise.
void OnArticleListUnread(ui::HWND mainWindow, const Json::Value& reply);
