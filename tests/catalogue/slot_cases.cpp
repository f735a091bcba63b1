// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "catalogue/slot_cases.h"

#include <fstream>
#include <sstream>

namespace tour_test {
namespace {

// Only spaces and tabs are cut; other white space stays. The early return is needed: for blank
// input start is npos, and substr would throw on it.
std::string trim(const std::string &s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos)
    return "";
  size_t end = s.find_last_not_of(" \t");
  return s.substr(start, end - start + 1);
}

// std::getline gives no empty field after a final separator, so it is added by hand: "a|b|" yields
// "a" and "b" from the loop and then "". An empty string yields no field.
std::vector<std::string> split(const std::string &s, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(s);
  while (std::getline(in, field, separator))
    fields.push_back(field);
  if (!s.empty() && s.back() == separator)
    fields.emplace_back();
  return fields;
}

/* The free group of a slot in the generated layout. */
std::string free_slot_group(int slot) {
  std::string text = "[recordedtour" + std::to_string(slot) + "]\n";
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  for (gint32 i = 0; i < count; i++)
    text += std::string(keys[i].name) + "=\n";
  return text + "\n";
}

// A header counts only at the start of the text or right after a line break, so one quoted in a
// comment does not hide a missing group. The caller includes the closing bracket, which keeps
// [recordedtour10] from passing for slot 1.
bool starts_a_line(const std::string &text, const std::string &line) {
  return text.compare(0, line.size(), line) == 0 || text.find("\n" + line) != std::string::npos;
}

std::string catalogue_of(const std::string &field, bool *has_file, std::string *problem) {
  *has_file = true;
  if (field == "none") {
    *has_file = false;
    return "";
  }
  if (field.rfind("raw:", 0) == 0)
    return unescape_case_text(field.substr(4), problem);
  if (field.rfind("slots:", 0) != 0) {
    *problem = "the catalogue is none, raw: or slots:";
    return "";
  }
  std::string text = unescape_case_text(field.substr(6), problem);
  std::string filled = text;
  // The search runs on the row's own text, and free groups go to the end in slot order: a row with
  // only slot 2 gives the groups 2, 0, 1, 3 and so on. When a group is added, the text has to end
  // in a line break, or the new header joins its last line.
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    if (!starts_a_line(text, "[recordedtour" + std::to_string(slot) + "]"))
      filled += free_slot_group(slot);
  return filled;
}

// Names come in the order of the library's key list, and bits that match no listed key are
// ignored. No listed key gives "-".
std::string keys_text(guint32 mask) {
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  std::string text;
  int listed = 0;
  for (gint32 i = 0; i < count; i++)
    if ((mask & RECORDEDTOUR_KEY_BIT(keys[i].code)) != 0) {
      text += (listed++ > 0 ? "," : "") + std::string(keys[i].name);
    }
  if (listed == 0)
    return "-";
  return listed == count ? "all" : text;
}

const char *kind_name(gint32 kind) {
  switch (kind) {
  case RECORDEDTOUR_FINDING_GROUP_MISSING:
    return "group-missing";
  case RECORDEDTOUR_FINDING_KEY_MISSING:
    return "key-missing";
  case RECORDEDTOUR_FINDING_HALF_FILLED:
    return "half-filled";
  case RECORDEDTOUR_FINDING_VALUE_UNREADABLE:
    return "unreadable";
  case RECORDEDTOUR_FINDING_SHARED_ID:
    return "shared-id";
  case RECORDEDTOUR_FINDING_UNKNOWN_STATUS:
    return "unknown-status";
  case RECORDEDTOUR_FINDING_EXTRA_GROUP:
    return "extra-group";
  }
  return "?";
}

} // namespace

// Decoding stops at the first bad escape and returns what came before it. *problem is written only
// then, so the caller passes it in empty. A lone backslash at the end counts as an unknown escape.
std::string unescape_case_text(const std::string &text, std::string *problem) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    i++;
    switch (next) {
    case 'n':
      out += '\n';
      break;
    case 't':
      out += '\t';
      break;
    case 'r':
      out += '\r';
      break;
    case '\\':
      out += '\\';
      break;
    case 'x': {
      int high = i + 1 < text.size() ? g_ascii_xdigit_value(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? g_ascii_xdigit_value(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        *problem = "\\x without two hexadecimal digits in: " + text;
        return out;
      }
      // i stands on the x here; adding two puts it on the second digit, and the loop's own step
      // moves past that. For \x1b the sum is 1 * 16 + 11 = 27.
      out += (char)(high * 16 + low);
      i += 2;
      break;
    }
    default:
      *problem = std::string("unknown escape \\") + next + " in: " + text;
      return out;
    }
  }
  return out;
}

std::string escape_case_text(const std::string &text) {
  std::string out;
  // The bytes are taken unsigned, since a negative char would print as more than two digits. Both
  // ; and | are escaped because the table separates with them: "a;b" becomes a\x3bb.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f || c == ';' || c == '|') {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  return out;
}

std::vector<SlotCase> load_slot_cases(const std::string &path) {
  std::vector<SlotCase> cases;
  std::ifstream in(path);
  if (!in) {
    SlotCase unreadable;
    unreadable.name = "the table";
    unreadable.problem = "cannot read " + path;
    cases.push_back(unreadable);
    return cases;
  }
  std::string text;
  for (int line = 1; std::getline(in, text); line++) {
    std::string row = trim(text);
    if (row.empty() || row[0] == '#')
      continue;
    // Splitting and trimming come before unescaping, so a | inside a catalogue has to be written
    // \x7c, and a blank at its end as an escape too.
    std::vector<std::string> fields = split(row, '|');
    SlotCase c;
    c.line = line;
    if (fields.size() != 5) {
      c.name = "line " + std::to_string(line);
      c.problem = std::to_string(fields.size()) + " fields, not 5: " + row;
      cases.push_back(c);
      continue;
    }
    c.name = trim(fields[0]);
    c.states = trim(fields[1]);
    c.details = trim(fields[2]);
    c.findings = trim(fields[3]);
    c.file = catalogue_of(trim(fields[4]), &c.has_file, &c.problem);
    cases.push_back(c);
  }
  return cases;
}

char slot_state_letter(gint32 state) {
  switch (state) {
  case RECORDEDTOUR_SLOT_FREE:
    return 'F';
  case RECORDEDTOUR_SLOT_IN_USE:
    return 'U';
  case RECORDEDTOUR_SLOT_HALF_FILLED:
    return 'H';
  case RECORDEDTOUR_SLOT_MISSING:
    return 'M';
  }
  return '?';
}

std::string slot_masks_text(const RecordedTourSlot &slot) {
  return keys_text(slot.present) + "/" + keys_text(slot.set) + "/" + keys_text(slot.readable);
}

// The parts keep a fixed order: kind, slot, key name or other slot, then = and the text. A missing
// camera key in slot 3 reads "key-missing 3 camera"; slots 2 and 5 sharing an id read "shared-id 2
// 5". An empty text still adds the =, a null one adds nothing.
std::string finding_text(const RecordedTourFinding &f) {
  std::string text = kind_name(f.kind);
  if (f.slot != -1)
    text += " " + std::to_string(f.slot);
  if (f.kind == RECORDEDTOUR_FINDING_KEY_MISSING ||
      f.kind == RECORDEDTOUR_FINDING_VALUE_UNREADABLE) {
    gint32 count = 0;
    const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
    for (gint32 i = 0; i < count; i++)
      if (keys[i].code == f.code)
        text += " " + std::string(keys[i].name);
  }
  if (f.kind == RECORDEDTOUR_FINDING_SHARED_ID)
    text += " " + std::to_string(f.other_slot);
  if (f.text != nullptr)
    text += "=" + escape_case_text(f.text);
  return text;
}

} // namespace tour_test
