#include "key_codes.h"

#include "base/key_table.h"
#include "handset/handset.h"

namespace handset {

namespace {

const base::AndroidKeyTable*& Table() {
    static const base::AndroidKeyTable* table = nullptr;
    return table;
}

}  // namespace

void BuildKeyTable() {
    if (Table() == nullptr) Table() = new base::AndroidKeyTable;
}

uint8_t AndroidKeyCode(uint32_t virtualKey) {
    const base::AndroidKeyTable* table = Table();
    return table != nullptr ? table->Lookup(virtualKey) : QV_NO_ANDROID_KEY;
}

uint8_t IHandset::GetAndroidKeyCodeWithWinKey(uint8_t virtualKey) { return AndroidKeyCode(virtualKey); }

}  // namespace handset
