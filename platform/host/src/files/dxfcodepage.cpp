// Code pages through the system's converter, made into tables at their first use.
#include "files/dxfcodepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "framework/cstring.h"

namespace kvx {
namespace host {
namespace dxf {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF, kLead = 0xFFFFFFFE;

// What iconv makes of `bytes` as the characters of UTF-32 (the pending ones
// of a converter that waits for what may follow, code page 1258's, flushed):
// kNone for bytes that are no character, kLead for bytes that begin one and
// end too soon, else the one character they are (kNone too where they are
// more or fewer than one).
uint32_t CharacterOf(iconv_t cd, const char* bytes, size_t size) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a text of its own: nothing carries over
  uint32_t out[4];
  char* in = const_cast<char*>(bytes);
  char* to = reinterpret_cast<char*>(out);
  size_t left = size, room = sizeof out;
  size_t converted = iconv(cd, &in, &left, &to, &room);
  const int error = errno;
  if (converted == static_cast<size_t>(-1) && error == EINVAL) return kLead;
  if (converted == static_cast<size_t>(-1) || left != 0) return kNone;
  if (iconv(cd, nullptr, nullptr, &to, &room) == static_cast<size_t>(-1)) return kNone;
  if (sizeof out - room != sizeof(uint32_t)) return kNone;
  return out[0];
}

// The code pages the format names, with the system's name of each.
struct Known {
  const char* name;
  const char* charset;
};
constexpr Known kKnown[] = {
    {"ANSI_874", "CP874"},     {"ANSI_932", "CP932"},     {"ANSI_936", "CP936"},     {"ANSI_949", "CP949"},
    {"ANSI_950", "CP950"},     {"ANSI_1250", "CP1250"},   {"ANSI_1251", "CP1251"},   {"ANSI_1252", "CP1252"},
    {"ANSI_1253", "CP1253"},   {"ANSI_1254", "CP1254"},   {"ANSI_1255", "CP1255"},   {"ANSI_1256", "CP1256"},
    {"ANSI_1257", "CP1257"},   {"ANSI_1258", "CP1258"},   {"ANSI_1361", "JOHAB"},    {"DOS437", "CP437"},
    {"DOS850", "CP850"},       {"DOS852", "CP852"},       {"DOS855", "CP855"},       {"DOS857", "CP857"},
    {"DOS860", "CP860"},       {"DOS861", "CP861"},       {"DOS863", "CP863"},       {"DOS864", "CP864"},
    {"DOS865", "CP865"},       {"DOS866", "CP866"},       {"DOS869", "CP869"},       {"DOS932", "CP932"},
    {"DOS936", "CP936"},       {"DOS949", "CP949"},       {"DOS950", "CP950"},       {"MACINTOSH", "MACINTOSH"},
    {"BIG5", "BIG5"},          {"GB2312", "GB2312"},      {"KSC5601", "CP949"},      {"JOHAB", "JOHAB"},
    {"ASCII", "ASCII"},        {"ISO8859-1", "ISO-8859-1"}, {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-3", "ISO-8859-3"},
    {"ISO8859-4", "ISO-8859-4"}, {"ISO8859-5", "ISO-8859-5"}, {"ISO8859-6", "ISO-8859-6"}, {"ISO8859-7", "ISO-8859-7"},
    {"ISO8859-8", "ISO-8859-8"}, {"ISO8859-9", "ISO-8859-9"},
};
constexpr size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];

}  // namespace

// Every code page the host knows, each built once (by the first thread that
// asks for it; a build that ran out of memory is tried again at the next).
struct CodePageTables {
  struct Entry {
    std::once_flag once;
    std::unique_ptr<CodePage> page;  // null: the system cannot convert it
  };
  std::array<Entry, kKnownCount> entries;
  static CodePageTables& Get() {
    static CodePageTables tables;
    return tables;
  }
  const CodePage* Page(size_t i) {
    Entry& e = entries[i];
    std::call_once(e.once, [&] {
      auto page = std::make_unique<CodePage>(kKnown[i].name, kKnown[i].charset);
      if (page->Build()) e.page = std::move(page);
    });
    return e.page.get();
  }
};

const CodePage* CodePage::Named(std::string_view name) {
  std::string upper = Utf8ToUpper(std::string(name));
  std::string_view wanted = upper;
  while (!wanted.empty() && (wanted.front() == ' ' || wanted.front() == '\t')) wanted.remove_prefix(1);
  while (!wanted.empty() && (wanted.back() == ' ' || wanted.back() == '\t')) wanted.remove_suffix(1);
  for (size_t i = 0; i < kKnownCount; ++i)
    if (wanted == kKnown[i].name) return CodePageTables::Get().Page(i);
  return nullptr;
}

const CodePage* CodePage::OfMultibyteEscape(int n) {
  static const char* const kPages[] = {"ANSI_932", "ANSI_950", "ANSI_949", "ANSI_1361", "ANSI_936"};
  return n >= 1 && n <= 5 ? Named(kPages[n - 1]) : nullptr;
}

bool CodePage::Build() {
  // A converter the system does not have makes no code page; one it could
  // not open for want of memory is asked again at the next use.
  auto none = [] {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  };
  iconv_t toUnicode = iconv_open("UTF-32LE", m_charset);
  if (toUnicode == reinterpret_cast<iconv_t>(-1)) return none();
  iconv_t fromUnicode = iconv_open(m_charset, "UTF-32LE");
  if (fromUnicode == reinterpret_cast<iconv_t>(-1)) {
    const int error = errno;
    iconv_close(toUnicode);
    errno = error;
    return none();
  }
  struct Close {
    iconv_t a, b;
    ~Close() { iconv_close(a), iconv_close(b); }
  } close{toUnicode, fromUnicode};
  m_single.assign(256, kNone);
  for (unsigned b = 0; b < 128; ++b) m_single[b] = b;
  bool leads = false;
  for (unsigned b = 128; b < 256; ++b) {
    char byte = static_cast<char>(b);
    m_single[b] = CharacterOf(toUnicode, &byte, 1);
    leads = leads || m_single[b] == kLead;
  }
  if (leads) {
    m_double.assign(128 * 256, kNone);
    for (unsigned lead = 128; lead < 256; ++lead) {
      if (m_single[lead] != kLead) continue;
      for (unsigned second = 1; second < 256; ++second) {
        const char code[2] = {static_cast<char>(lead), static_cast<char>(second)};
        uint32_t c = CharacterOf(toUnicode, code, 2);
        if (c != kLead) m_double[(lead - 128) * 256 + second] = c;
      }
    }
  }
  // The bytes of each character: of several codes of one character (code
  // page 932's extensions given twice), the one the converter writes.
  std::vector<std::pair<uint32_t, uint16_t>> all;
  for (unsigned b = 128; b < 256; ++b)
    if (m_single[b] < kLead && m_single[b] >= 128) all.emplace_back(m_single[b], static_cast<uint16_t>(b));
  for (size_t i = 0; i < m_double.size(); ++i)
    if (m_double[i] < kLead && m_double[i] >= 128) all.emplace_back(m_double[i], static_cast<uint16_t>(i + 0x8000));  // lead * 256 + second
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < all.size();) {
    size_t end = i + 1;
    while (end < all.size() && all[end].first == all[i].first) ++end;
    std::pair<uint32_t, uint16_t> chosen = all[i];
    if (end - i > 1) {
      iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
      uint32_t c = all[i].first;
      char* in = reinterpret_cast<char*>(&c);
      unsigned char out[8];
      char* to = reinterpret_cast<char*>(out);
      size_t left = sizeof c, room = sizeof out;
      if (iconv(fromUnicode, &in, &left, &to, &room) != static_cast<size_t>(-1) && left == 0) {
        size_t n = sizeof out - room;
        uint16_t code = n == 1 ? out[0] : n == 2 ? static_cast<uint16_t>(out[0] << 8 | out[1]) : 0;
        for (size_t k = i; k < end; ++k)
          if (all[k].second == code) chosen = all[k];
      }
    }
    m_bytes.push_back(chosen);
    i = end;
  }
  return true;
}

bool CodePage::Decode(std::string_view raw, size_t& i, std::string& utf8) const {
  const unsigned char b = static_cast<unsigned char>(raw[i]);
  uint32_t c = m_single[b];
  size_t used = 1;
  if (c == kLead) {
    c = i + 1 < raw.size() ? m_double[(b - 128) * 256 + static_cast<unsigned char>(raw[i + 1])] : kNone;
    used = 2;
  }
  if (c >= kLead) {
    AppendUtf8(utf8, ByteAsCharacter(b));
    ++i;
    return false;
  }
  AppendUtf8(utf8, c);
  i += used;
  return true;
}

uint32_t CodePage::DoubleByte(unsigned code) const {
  const unsigned lead = code >> 8, second = code & 0xFF;
  if (m_double.empty() || lead < 128 || lead > 255 || m_single[lead] != kLead || second == 0) return 0;
  uint32_t c = m_double[(lead - 128) * 256 + second];
  return c >= kLead ? 0 : c;
}

bool CodePage::Encode(uint32_t character, std::string& out) const {
  if (character < 128) {
    out += static_cast<char>(character);
    return true;
  }
  auto at = std::lower_bound(m_bytes.begin(), m_bytes.end(), std::make_pair(character, uint16_t{0}));
  if (at == m_bytes.end() || at->first != character) return false;
  if (at->second > 0xFF) {  // a lead byte and its second
    out += static_cast<char>(at->second >> 8);
    out += static_cast<char>(at->second & 0xFF);
  } else {
    out += static_cast<char>(at->second);
  }
  return true;
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
