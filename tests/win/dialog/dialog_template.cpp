#include "tests/win/dialog/dialog_template.h"

#include <cstdint>

namespace {

class TemplateReader {
   public:
    explicit TemplateReader(const uint8_t* data) : data_(data) {}

    uint16_t Word() {
        const uint16_t value = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return value;
    }
    DWORD Dword() {
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }

    // A zero-terminated UTF-16 string, kept as ASCII (the templates' texts are ASCII).
    std::string String() {
        std::string text;
        for (uint16_t unit = Word(); unit != 0; unit = Word()) text += static_cast<char>(unit);
        return text;
    }

    // A string, or 0xFFFF and an ordinal; predefined control classes come back by name.
    std::string StringOrOrdinal(bool controlClass) {
        if (data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) {
            Word();
            const uint16_t ordinal = Word();
            if (controlClass) {
                switch (ordinal) {
                    case 0x80:
                        return "Button";
                    case 0x81:
                        return "Edit";
                    case 0x82:
                        return "Static";
                    default:
                        break;
                }
            }
            return "#" + std::to_string(ordinal);
        }
        return String();
    }

    void AlignToDword() { at_ = (at_ + 3) & ~static_cast<std::size_t>(3); }
    void Skip(std::size_t bytes) { at_ += bytes; }

   private:
    const uint8_t* data_;
    std::size_t at_ = 0;
};

}  // namespace

DialogTemplate LoadDialogTemplate(int id) {
    DialogTemplate result;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (resource == nullptr) return result;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    TemplateReader reader(data);
    result.found = true;
    result.style = reader.Dword();
    reader.Dword();  // extended style
    const uint16_t count = reader.Word();
    result.x = reader.Short();
    result.y = reader.Short();
    result.cx = reader.Short();
    result.cy = reader.Short();
    reader.StringOrOrdinal(false);  // menu
    reader.StringOrOrdinal(false);  // class
    result.caption = reader.String();
    if (result.style & DS_SETFONT) {
        result.pointSize = reader.Word();
        result.fontName = reader.String();
    }
    for (uint16_t i = 0; i < count; ++i) {
        reader.AlignToDword();
        DialogItemTemplate item = {};
        item.style = reader.Dword();
        reader.Dword();  // extended style
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        const uint16_t itemId = reader.Word();
        item.id = itemId == 0xFFFF ? -1 : itemId;
        item.className = reader.StringOrOrdinal(true);
        item.text = reader.StringOrOrdinal(false);
        reader.Skip(reader.Word());  // creation data
        result.items.push_back(item);
    }
    return result;
}
