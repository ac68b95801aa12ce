#include "programs/zirezu/small_screens.h"

#include "core/screen_kit.h"
#include "programs/zirezu/menus.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <filesystem>

namespace torva::zirezu {

using namespace torva::text::literals;

void JAKA_MARZA() {
    const std::filesystem::path plik = sys::resolve_path(".") / "C_ZAKUP.DBF";
    bool od_zakupu = sys::file_exists("C_ZAKUP.DBF");
    std::vector<std::string> co{std::string(" MARŻA DO % CENY DETALICZNEJ "_mz), std::string(" MARŻA DO % CENY ZAKUPU      "_mz)};
    int w = maly_wybor(std::string(" SPOSÓB USTALANIA CENY DETAL."_mz), co, od_zakupu ? 2 : 1);
    if (w == 2 && !od_zakupu) {
        xbase::Table::create(plik, {{"AAA", 'C', 1, 0}});
    } else if (w == 1 && od_zakupu) {
        std::filesystem::remove(sys::resolve_path("C_ZAKUP.DBF"));
    }
}

}  // namespace torva::zirezu
