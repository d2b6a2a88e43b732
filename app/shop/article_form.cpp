#include "shop/article_form.h"

#include <ctime>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/threads/thread_id.h"
#include "shop/promo_messages.h"
#include "shop/promo_request.h"
#include "shop/promo_window.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/option.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/http_image.h"

namespace {

std::wstring Indexed(const wchar_t* name, int i) { return name + std::to_wstring(i); }

// Net thread: whether the main window holds the article's read mark.
bool MarkedRead(ui::HWND mainWindow, std::int64_t id) {
    const std::string key = ArticleReadKey(id);
    return ui::SendMessage(mainWindow, WM_MAIN_GET_INT_SETTING, reinterpret_cast<ui::WPARAM>(key.c_str()), 0) != 0;
}

}  // namespace

void ArticleItem::SetArticle(std::shared_ptr<ArticleInfo> article) {
    article_ = std::move(article);
    if (auto* title = dynamic_cast<ui::Label*>(FindSubControl(L"label_title"))) {
        title->SetText(Utf8ToWide(article_->title));
    }
    if (auto* desc = dynamic_cast<ui::Label*>(FindSubControl(L"label_desc"))) {
        desc->SetText(Utf8ToWide(article_->createTime));
    }
    if (auto* img = dynamic_cast<ui::HttpImage*>(FindSubControl(L"ctl_img"))) {
        img->SetImageUrl(Utf8ToWide(article_->coverUrl));
    }
}

std::wstring ArticleForm::GetWindowClassName() const { return window_class::ArticleForm; }

std::wstring ArticleForm::RegistryId() const { return window_class::ArticleForm; }

ui::Control* ArticleForm::CreateControl(const std::wstring& name) {
    return name == L"CefControl" ? new nim_comp::CefControl() : nullptr;
}

void ArticleForm::InitWindow() {
    AttachCaptionButtons();
    box_content_ = FindControl(L"box_content");
    cef_control_ = dynamic_cast<nim_comp::CefControl*>(FindControl(L"cef_control"));
    tab_box_ = dynamic_cast<ui::TabBox*>(FindControl(L"tab_box"));
    if (box_content_) box_content_->SetVisible(false);
    if (auto* back = FindControl(L"ctl_back")) {
        back->AttachEvent(ui::kEventMouseButtonUp, ToWeakCallback([this](ui::EventArgs*) {
                              if (box_content_) box_content_->SetVisible(false);
                              return true;
                          }));
    }
    for (int type = 0; type < kTabs; ++type) {
        auto* option = dynamic_cast<ui::OptionBox*>(FindControl(Indexed(L"option_item", type)));
        if (option) {
            option->Selected(type == 0, false);
            // Every click on a tab, the one already chosen too, loads it again.
            option->AttachClick(ToWeakCallback([this, type](ui::EventArgs*) {
                if (box_content_) box_content_->SetVisible(false);
                if (tab_box_) tab_box_->SelectItem(type);
                RequestArticles(type, PageSizeOf(type), false);
                return true;
            }));
        }
        if (auto* list = dynamic_cast<ui::ListBox*>(FindControl(Indexed(L"listbox_page", type)))) {
            list->AttachSelect(ToWeakCallback([this, list](ui::EventArgs* e) {
                auto* row = dynamic_cast<ArticleItem*>(list->GetItemAt(e->wParam));
                if (row && row->article()) ShowArticle(row->article());
                return true;
            }));
        }
        RequestArticles(type, PageSizeOf(type), true);
    }
}

void ArticleForm::RequestArticles(int type, int pageSize, bool firstLoad) {
    last_type_ = type;
    auto fill = ToWeakCallback(
        [this, type, firstLoad](const ArticleList& articles) { FillArticleList(type, firstLoad, articles); });
    SendPromoRequest(
        "/app/article/list", "POST", ArticleListBody(type, pageSize), [fill, owner = owner_](const Json::Value& reply) {
            ArticleList articles = ParseArticleList(reply);
            const std::int64_t now = std::time(nullptr);
            for (auto& a : articles) {
                a->read = !IsRecentArticle(a->createTime, now) || MarkedRead(owner, a->id);
            }
            nbase::TaskThreads::Post(kThreadUI, [fill, articles = std::move(articles)] { fill(articles); });
        });
}

void ArticleForm::FillArticleList(int type, bool firstLoad, const ArticleList& articles) {
    auto* list = dynamic_cast<ui::ListBox*>(FindControl(Indexed(L"listbox_page", type)));
    if (!list) return;
    list->RemoveAll();
    int unread = 0;
    // The tab's read marks go to the settings file in one replacement, not one per article.
    StorageManager::Batch marks;
    for (const auto& article : articles) {
        auto* row = new ArticleItem();
        if (!ui::GlobalManager::Instance().FillBox(row, ArticleItem::kLayout) || !list->Add(row)) {
            delete row;
            continue;
        }
        row->SetFixedHeight(ArticleItem::kHeight);
        row->SetArticle(article);
        if (!firstLoad) {
            marks.SetInt(ArticleReadKey(article->id), 1);
            article->read = true;
        }
        if (!article->read) ++unread;
    }
    if (!firstLoad) StorageManager::GetInstance().Commit(marks);
    auto* badge = dynamic_cast<ui::Label*>(FindControl(Indexed(L"lb_unread_num", type)));
    if (unread == 0) {
        if (badge) badge->SetVisible(false);
        if (type == 0) ui::SendMessage(owner_, WM_MAIN_MESSAGE_RED_DOT, 0, 0);
    } else if (badge) {
        badge->SetText(std::to_wstring(unread));
        badge->SetVisible(true);
    }
}

void ArticleForm::ShowArticle(const std::shared_ptr<ArticleInfo>& article) {
    if (box_content_) box_content_->SetVisible(true);
    if (cef_control_) cef_control_->LoadUrl(Utf8ToWide(article->url));
}

ArticleForm* ShowArticleForm(ui::HWND mainWindow) {
    if (auto* open = dynamic_cast<ArticleForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::ArticleForm, window_class::ArticleForm))) {
        open->ActivateWindow();
        return open;
    }
    auto* form = new ArticleForm(mainWindow);
    if (!form->RegisterAndCreate(nullptr, window_class::ArticleForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow(true, true);
    return form;
}

void RequestArticleList(ui::HWND mainWindow) {
    SendPromoRequest("/app/article/list", "POST", ArticleListBody(0, ArticleForm::PageSizeOf(0)),
                     [mainWindow](const Json::Value& reply) { OnArticleListUnread(mainWindow, reply); });
}

void OnArticleListUnread(ui::HWND mainWindow, const Json::Value& reply) {
    const std::int64_t now = std::time(nullptr);
    for (const auto& a : ParseArticleList(reply)) {
        if (!IsRecentArticle(a->createTime, now) || MarkedRead(mainWindow, a->id)) continue;
        ui::SendMessage(mainWindow, WM_MAIN_MESSAGE_RED_DOT, 1, 0);
        return;
    }
}
