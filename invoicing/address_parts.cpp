/*
 * Splits a free address line into postcode, town, street, house and flat, and joins such parts
 * back into one line. It also splits a bank line into bank name and account, and builds the
 * contact line. EWYODREBNIJ_ADRES finds the postcode with kod_pocztowy and hands the street text
 * to ulica_i_dom. adres_kompletny rebuilds the line with EFAKTURY_POLACZ_ADRES and compares it
 * with the free line. poprawny_adres_rekordu applies that check to a table record only while
 * KSEF_UST.DBF exists, reading the parts through czesci_rekordu and pole_rekordu.
 */
#include "invoicing/address_parts.h"

#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

namespace torva::invoicing {

using core::ALLTRIM;

namespace {

bool cyfra(char c) { return c >= '0' && c <= '9'; }

// The first "99-999" of the text, or npos.
std::size_t kod_pocztowy(std::string_view t) {
    // Each '9' of the pattern accepts any digit and every other position must be '-', so "00-950
    // Warszawa" gives 0.
    constexpr std::string_view kWzor = "99-999";
    // Writing the bound as i + size avoids an unsigned underflow; a text shorter than six
    // characters returns npos at once.
    for (std::size_t i = 0; i + kWzor.size() <= t.size(); ++i) {
        std::size_t j = 0;
        for (; j < kWzor.size(); ++j) {
            const char c = t[i + j];
            if (kWzor[j] == '9' ? !cyfra(c) : c != '-') break;
        }
        if (j == kWzor.size()) return i;
    }
    return std::string_view::npos;
}

// The street and the house (with the flat) from the street text.
void ulica_i_dom(std::string_view tekst, CzesciAdresu& c) {
    const std::string t = ALLTRIM(tekst);
    // The first three characters are never read as the house number, so "3 Maja 5" gives street "3
    // Maja" and house "5". A text with no digit from the fourth character on, or shorter than
    // four, is all street.
    std::size_t d = 3;
    while (d < t.size() && !cyfra(t[d])) ++d;
    if (d >= t.size()) {
        c.ulica = t;
        return;
    }
    c.ulica = ALLTRIM(t.substr(0, d));
    const std::string dom = t.substr(d);
    // The house ends at '/', '\' or an M/L of either case. For "5 m. 7": koniec is 2, house "5",
    // the scan skips ". " and the flat is "7". Without a separator the whole rest is the house.
    const std::size_t koniec = dom.find_first_of("/\\MmLl");
    c.dom = ALLTRIM(dom.substr(0, koniec));
    if (koniec == std::string::npos) return;
    std::size_t n = koniec + 1;
    while (n < dom.size() && !cyfra(dom[n])) ++n;
    // A separator with no digit after it leaves the flat empty.
    if (n < dom.size()) c.lokal = ALLTRIM(dom.substr(n));
}

// A field the table lacks reads as an empty string, not an error.
std::string pole_rekordu(const xbase::Table& t, const std::string& nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : ALLTRIM(t.text(f));
}

}  // namespace

CzesciAdresu EWYODREBNIJ_ADRES(std::string_view tekst) {
    CzesciAdresu c;
    const std::string t(tekst);
    // Positions found in this upper-case copy are used on t, so this relies on the copy keeping
    // each character at its place.
    const std::string duze = core::mz_upper(t);
    const std::size_t p = kod_pocztowy(t);
    if (p == std::string::npos) {
        const std::size_t ul = duze.find("UL.");
        // Without a postcode, the postcode and town stay empty. The text after the first "UL." of
        // any case, or else the whole text, goes to street and house.
        ulica_i_dom(ul == std::string::npos ? t : t.substr(ul + 3), c);
        return c;
    }
    c.kod = t.substr(p, 6);
    // The town: after the postcode and one more character, up to a comma or
    // the word that starts the street.
    const std::size_t od = std::min(t.size(), p + 7);
    std::size_t do_ = t.find(',', od);
    bool separator = do_ != std::string::npos;
    if (!separator) {
        // Used only when no comma follows the town. The keywords are tried in this order and the
        // first one found wins, even if a later keyword occurs earlier in the text.
        for (const char* s : {"UL.", "AL.", "ALEJA", "PLAC"}) {
            const std::size_t z = duze.find(s, od);
            if (z != std::string::npos) {
                do_ = z;
                separator = true;
                break;
            }
        }
    }
    // For "00-950 Warszawa, ul. Polna 5/2": p is 0, od is 7, the comma is at 15, and the town is
    // "Warszawa".
    c.miejsce = ALLTRIM(t.substr(od, do_ == std::string::npos ? std::string::npos : do_ - od));
    // The street text: after the postcode's town when the postcode leads,
    // else the text before the postcode.
    std::string ulica;
    // When the postcode leads and neither a comma nor a keyword follows it, the rest of the text
    // has already become the town, so street and house stay empty.
    if (p == 0) {
        if (!separator) return c;
        const std::size_t ul = duze.find("UL.");
        const std::size_t przecinek = t.find(',');
        // "UL." is preferred to the comma. In the example above the text after "ul." is " Polna
        // 5/2", which ulica_i_dom splits into "Polna", "5" and "2".
        if (ul != std::string::npos) ulica = t.substr(ul + 3);
        else if (przecinek != std::string::npos) ulica = t.substr(przecinek + 1);
        else ulica = t.substr(do_);  // from the word that starts the street
    } else {
        // Postcode later in the text: for "ul. Polna 5, 00-950 Warszawa" the text before it
        // becomes "ul. Polna 5". The trailing comma is dropped and the part after "UL." gives
        // street "Polna" and house "5".
        ulica = core::ALLTRIM(t.substr(0, p));
        while (!ulica.empty() && ulica.back() == ',') ulica.pop_back();
        const std::size_t ul = core::mz_upper(ulica).find("UL.");
        if (ul != std::string::npos) ulica = ulica.substr(ul + 3);
    }
    ulica_i_dom(ulica, c);
    return c;
}

std::string EFAKTURY_POLACZ_ADRES(const CzesciAdresu& c) {
    // A blank goes before the house number even when it is empty. A missing street drops only the
    // ", " part: "00-950 Warszawa, Polna 5/2".
    std::string w = ALLTRIM(c.kod) + " " + ALLTRIM(c.miejsce);
    if (!ALLTRIM(c.ulica).empty()) w += ", " + ALLTRIM(c.ulica);
    w += " " + ALLTRIM(c.dom);
    if (!ALLTRIM(c.lokal).empty()) w += "/" + ALLTRIM(c.lokal);
    return w;
}

bool adres_kompletny(const CzesciAdresu& c, std::string_view adres) {
    // The equality is exact after trimming. A free line "00-950 Warszawa, ul. Polna 5/2" is
    // therefore incomplete against parts whose street is just "Polna".
    if (ALLTRIM(c.kod).empty() || ALLTRIM(c.miejsce).empty() || ALLTRIM(c.dom).empty()) return false;
    return EFAKTURY_POLACZ_ADRES(c) == ALLTRIM(adres);
}

bool efaktury_wlaczone() { return sys::file_exists("KSEF_UST.DBF"); }

CzesciAdresu czesci_rekordu(const xbase::Table& t, bool drugi) {
    const std::string k = drugi ? "2" : "";
    return {pole_rekordu(t, "EKOD_P" + k), pole_rekordu(t, "EMIEJSCE" + k), pole_rekordu(t, "EULICA" + k), pole_rekordu(t, "ENR_DOMU" + k),
            pole_rekordu(t, "ELOKAL" + k)};
}

bool poprawny_adres_rekordu(const xbase::Table& t, std::string_view pole_adresu) {
    if (!efaktury_wlaczone()) return true;
    const std::string nazwa(pole_adresu);
    // Any field name other than ADRES reads the parts with suffix 2 and compares them with that
    // field.
    return adres_kompletny(czesci_rekordu(t, nazwa != "ADRES"), pole_rekordu(t, nazwa));
}

CzesciBanku EWYODREBNIJ_BANK(std::string_view tekst) {
    const std::string t(tekst);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!cyfra(t[i])) continue;
        std::size_t j = i;
        while (j < t.size() && (cyfra(t[j]) || t[j] == ' ')) ++j;
        std::size_t k = j;
        while (k > i && t[k - 1] == ' ') --k;
        // Shorter runs are skipped and the scan resumes after them. In "PKO BP 12 3456 ..." a
        // 32-character run starts at 7, so the account is that run and the bank is "PKO BP".
        if (k - i < 20) {
            i = j;
            continue;
        }
        CzesciBanku c;
        c.rachunek = t.substr(i, k - i);
        c.bank = ALLTRIM(i > 3 ? t.substr(0, i) : t.substr(k));
        return c;
    }
    // Without a run of 20 the whole trimmed text is the bank name and the account is empty.
    return {ALLTRIM(t), {}};
}

// The outer trim removes the joining blank when either part is empty.
std::string linia_banku(const CzesciBanku& c) { return ALLTRIM(ALLTRIM(c.bank) + " " + ALLTRIM(c.rachunek)); }

std::string linia_kontaktu(std::string_view telefon, std::string_view email) {
    const std::string tel = ALLTRIM(telefon), mail = ALLTRIM(email);
    std::string w;
    if (!tel.empty()) w = "Tel.: " + tel;
    if (!tel.empty() && !mail.empty()) w += ", ";
    if (!mail.empty()) w += "Email: " + mail;
    return w;
}

}  // namespace torva::invoicing
