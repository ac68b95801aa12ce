// The system's own functions of index keys and conditions, added to the
// table engine's expressions: JUSTRIGHT(code [, width]), BEZ_KRESEK(text) and
// USTAW_(number [, kind]). Every program calls this once at start, before it
// opens an index or compiles a key; calling it again does no harm.
#pragma once

namespace torva::core {

void zarejestruj_funkcje_kluczy();

}  // namespace torva::core
