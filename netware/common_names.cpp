// The texts of the identity questions (both builds): argument splitting, the server-name
// rule, bindery name reduction and dotted directory names. Only bytes are looked at; ASCII
// letters are the only ones whose case is ever ignored.
#include "netware/names.h"

#include <vector>

#include "platform/text.h"

namespace netware {

namespace {

// Turns the names in a question into the forms that are compared or sent, with no state kept
// between calls. dotted_name_to_dn does the largest part: it parses a dotted name into components
// of attribute-value pairs, removing escapes, then writes them out as an LDAP name with
// escape_dn_value. For a relative name it finishes with the part of the context that skip_rdns
// leaves. Input that cannot be converted gives an empty optional, not a partial name.
bool is_type_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// One attribute-value pair of a name component ("CN=STAFF", or "STAFF" untyped).
struct Ava {
    bool typed = false;
    std::string type;
    std::string value;
};
using Component = std::vector<Ava>;

// Characters that must be escaped inside an LDAP attribute value.
std::string escape_dn_value(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' ||
                             c == '>' || c == ';' || c == '=';
        // A space at either end or a leading '#' has a meaning of its own in an LDAP name;
        // elsewhere in the value both stand as they are.
        const bool edge = (i == 0 && (c == ' ' || c == '#')) || (i + 1 == value.size() && c == ' ');
        if (special || edge) out += '\\';
        out += c;
    }
    return out;
}

// Position just after the first `count` relative names of an LDAP name (its parent `count`
// levels up), or nothing when it has fewer.
std::optional<size_t> skip_rdns(std::string_view dn, size_t count) {
    size_t i = 0;
    bool quoted = false;
    // With "OU=A,OU=B,O=C", a count of 1 gives 5, the start of "OU=B"; 3 gives the full length,
    // which is an empty parent; 4 gives nothing.
    for (size_t done = 0; done < count; ++done) {
        if (i >= dn.size()) return std::nullopt;
        for (;; ++i) {
            if (i >= dn.size()) break;
            const char c = dn[i];
            if (c == '\\') { ++i; continue; }
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == ',' || c == ';')) break;
        }
        if (i < dn.size()) ++i;  // past the separator
        while (i < dn.size() && dn[i] == ' ') ++i;
    }
    return i;
}

bool has_unescaped_comma(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == ',') return true;
    }
    return false;
}

}  // namespace

NameArgument split_argument(std::string_view argument) {
    NameArgument out;
    // Only the first slash divides: "HOST/A/B" is server "HOST" and name "A/B". A leading slash
    // still counts as naming a server, an empty one.
    const size_t slash = argument.find('/');
    if (slash == std::string_view::npos) {
        out.name = std::string(argument);
        return out;
    }
    out.server_named = true;
    out.server = std::string(argument.substr(0, slash));
    out.name = std::string(argument.substr(slash + 1));
    return out;
}

void upper_case(std::string& text) {
    for (char& c : text) c = platform::ascii_upper(c);
}

bool same_name(std::string_view a, std::string_view b) { return platform::same_ascii_letters(a, b); }

std::string server_name_of_host(std::string_view host_name) {
    // "web1.example.org" becomes "WEB1"; without a dot the whole name is kept.
    std::string name(host_name.substr(0, host_name.find('.')));
    upper_case(name);
    return name;
}

std::string reduce_to_bindery_name(std::string_view group) {
    if (!group.empty() && group.front() == '.') group.remove_prefix(1);
    // The cut at the dot comes before the search for '=', so that "STAFF.OU=SALES" gives "STAFF"
    // and not the "SALES" of a later component. ".CN=STAFF.OU=SALES" gives "STAFF" too.
    group = group.substr(0, group.find('.'));
    const size_t equals = group.find('=');
    if (equals != std::string_view::npos) group.remove_prefix(equals + 1);
    return std::string(group);
}

std::optional<std::string> dotted_name_to_dn(std::string_view name, std::string_view context) {
    if (name.empty()) return std::nullopt;
    // An unescaped comma marks a name already in LDAP form; it is returned unchanged and the
    // context plays no part.
    if (has_unescaped_comma(name)) return std::string(name);

    const bool absolute = name.front() == '.';
    if (absolute) name.remove_prefix(1);

    // Components between unescaped dots; '=' and '+' count only when not escaped.
    std::vector<Component> components(1);
    // Every component starts with one blank pair, so back().back() below has something to refer
    // to.
    components.back().emplace_back();
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Fetched anew for each character, since adding a component or pair can move the earlier
        // ones.
        Ava& ava = components.back().back();
        if (c == '\\') {
            if (++i >= name.size()) return std::nullopt;
            ava.value += name[i];
        } else if (c == '.') {
            components.emplace_back();
            components.back().emplace_back();
        } else if (c == '+') {
            // A '+' starts a further pair within the same component.
            components.back().emplace_back();
        } else if (c == '=' && !ava.typed) {
            ava.typed = true;
            // The text read so far turns out to be the type. Later '=' signs in the same pair fall
            // through to the value.
            ava.type = std::move(ava.value);
            ava.value.clear();
        } else {
            ava.value += c;
        }
    }

    auto empty = [](const Component& comp) {
        // "CN=" is typed and so not empty here; it is refused below for its missing value.
        return comp.size() == 1 && !comp[0].typed && comp[0].value.empty();
    };
    // Trailing dots walk up from the context.
    size_t up = 0;
    while (!components.empty() && empty(components.back())) {
        components.pop_back();
        ++up;
    }
    // Nothing but dots names no object, and an absolute name has no context to walk up from.
    if (components.empty() || (absolute && up > 0)) return std::nullopt;

    std::string dn;
    for (size_t i = 0; i < components.size(); ++i) {
        Component& comp = components[i];
        for (size_t k = 0; k < comp.size(); ++k) {
            Ava& ava = comp[k];
            if (!ava.typed) {
                // Default types go by position in the name, so they serve only the first pair:
                // "CN=A+B" is refused.
                if (k > 0) return std::nullopt;
                // ".STAFF.SALES.ACME" becomes "CN=STAFF,OU=SALES,O=ACME". The first component is
                // tested first, so ".STAFF" alone is a CN; in a relative name the last one is an
                // OU, as the context follows it.
                ava.type = i == 0 ? "CN"
                           : (absolute && i + 1 == components.size()) ? "O"
                                                                      : "OU";
            }
            // This also catches an empty component in the middle, as in "A..B".
            if (ava.type.empty() || ava.value.empty()) return std::nullopt;
            for (char t : ava.type)
                if (!is_type_character(t)) return std::nullopt;
            if (k > 0) dn += '+';
            else if (i > 0) dn += ',';
            dn += ava.type;
            dn += '=';
            dn += escape_dn_value(ava.value);
        }
    }
    if (absolute) return dn;

    // With the context "OU=SALES,O=ACME", "STAFF" becomes "CN=STAFF,OU=SALES,O=ACME", while
    // "STAFF." goes up one level to "CN=STAFF,O=ACME". More trailing dots than the context has
    // levels is a failure.
    const auto parent = skip_rdns(context, up);
    if (!parent) return std::nullopt;
    const std::string_view rest = context.substr(*parent);
    // An empty remainder must not leave a comma at the end of the name.
    if (!rest.empty()) {
        dn += ',';
        dn += rest;
    }
    return dn;
}

std::optional<std::string> own_name_from_authzid(std::string_view authzid) {
    // An empty identity, here or after "dn:", means an anonymous session; compare_attribute
    // refuses to compare for this name.
    if (authzid.empty()) return std::string(PUBLIC_NAME);
    if (authzid.size() >= 3 && same_name(authzid.substr(0, 3), "dn:")) {
        authzid.remove_prefix(3);
        if (authzid.empty()) return std::string(PUBLIC_NAME);
        return std::string(authzid);
    }
    // Other forms, such as "u:" with a user name, give no entry to compare against.
    return std::nullopt;
}

std::string ldap_filter_value(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        // These characters would otherwise be read as filter syntax. Each becomes a backslash and
        // two hex digits: '*', byte 0x2a, is written \2a.
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
            out += '\\';
            out += hex[uint8_t(c) >> 4];
            out += hex[uint8_t(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace netware
