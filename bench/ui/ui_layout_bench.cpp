// Opening a window: building a layout of 300 controls from the skin archive and
// laying it out, cold (toolkit started afresh, layout file read from the archive and
// parsed) and warm (parsed layout reused, as for the second window of a kind).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "skin_zip.h"
#include "ui/ui.h"

namespace {

constexpr int kRows = 40;   // 6 controls per row
constexpr int kTiles = 19;  // 3 controls per tile

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A skin with global styles, a language file and one large layout, packed into a zip.
std::string MakeSkinArchive() {
    auto root = std::filesystem::temp_directory_path() / ("ui_bench_skin_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    WriteFile(root / "themes/default/global.xml",
              "<Global><Font id='system_12' name='Microsoft YaHei' size='12' default='true'/>"
              "<Font id='system_14' name='Microsoft YaHei' size='14'/>"
              "<TextColor name='darkcolor' value='#FF333333'/>"
              "<Class name='row' value=\"height=&quot;32&quot; childmargin=&quot;8&quot; padding=&quot;4,4,4,4&quot;\"/>"
              "<Class name='btn' value=\"width=&quot;80&quot; height=&quot;24&quot; font=&quot;system_14&quot;\"/>"
              "<Default name='Label' value=\"normaltextcolor=&quot;darkcolor&quot;\"/></Global>");
    WriteFile(root / "lang/zh_CN/gdstrings.ini", "STRING_OK=确定\nSTRING_NAME=云手机名称\n");
    std::string xml = "<Window size='1280,800'><VBox name='root'>"
                      "<HBox height='40'><Label text='Skylet云手机' font='system_14'/><Control/>"
                      "<Button name='minbtn' width='24' height='24'/><Button name='closebtn' width='24' height='24'/></HBox>"
                      "<HBox><VScrollableBox name='list' width='600' vscrollbar='true' childmargin='2'>";
    for (int i = 0; i < kRows; ++i) {
        std::string n = std::to_string(i);
        xml += "<HBox class='row' name='row" + n + "'><CheckBox name='ck" + n + "' width='16' height='16' valign='center'/>"
               "<Label textid='STRING_NAME' valign='center'/><Label text='ACP" + n + "-实例' width='stretch' valign='center'/>"
               "<Button class='btn' textid='STRING_OK'/><Control width='auto' height='auto' bkimage='https://cdn.invalid/" + n + ".png'/></HBox>";
    }
    xml += "</VScrollableBox><TileBox name='tiles' itemsize='200,120' columns='0' childmargin='10'>";
    for (int i = 0; i < kTiles; ++i) {
        xml += "<VBox bkcolor='darkcolor'><Label text='设备 " + std::to_string(i) + "' width='stretch'/><Control/></VBox>";
    }
    xml += "</TileBox></HBox></VBox></Window>";
    WriteFile(root / "themes/default/formDeck/big.xml", xml);
    auto zip = root.string() + ".zip";
    std::filesystem::remove(zip);
    ui_test::ZipFolder(root, zip);
    std::string bytes = ui_test::ReadAll(zip);
    std::filesystem::remove(zip);
    std::filesystem::remove_all(root);
    return bytes;
}

int CountControls(ui::Control* c) {
    int n = 1;
    if (auto* box = dynamic_cast<ui::Box*>(c)) {
        for (size_t i = 0; i < box->GetCount(); ++i) n += CountControls(box->GetItemAt(i));
    }
    return n;
}

void OpenWindow(benchmark::State& state, bool cold) {
    auto& g = ui::GlobalManager::Instance();
    ui::BindUiThread();
    if (!g.OpenResZipFromMemory(MakeSkinArchive()) || !g.Startup(L"", {})) {
        state.SkipWithError("skin archive cannot be opened");
        return;
    }
    int controls = 0;
    for (auto _ : state) {
        if (cold) g.Startup(L"", {});
        ui::Window w;
        if (!w.BuildFromLayout(L"formDeck/big.xml")) {
            state.SkipWithError("layout cannot be built");
            break;
        }
        w.LayoutIfNeeded();
        controls = CountControls(w.GetRoot());
        benchmark::DoNotOptimize(w.FindControl(L"ck39"));
    }
    state.counters["controls"] = controls;
    g.Shutdown();
    g.CloseResZip();
    ui::RunPendingUiTasks();
}

void BM_OpenWindowCold(benchmark::State& state) { OpenWindow(state, true); }
void BM_OpenWindowWarm(benchmark::State& state) { OpenWindow(state, false); }

BENCHMARK(BM_OpenWindowCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindowWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
