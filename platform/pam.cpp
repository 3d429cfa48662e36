// The PAM check: libpam loaded by the first one (and kept for the process), one transaction
// a check (start, the user's terminal, authenticate, account, end), and the conversation
// that turns the modules' messages into the caller's boxes. Nothing is kept between two
// checks but the library.
#include "platform/pam.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/passwords.h"

#ifdef CORVALIS_HAVE_PAM
#include <security/pam_appl.h>
#endif

namespace platform {

namespace {
constexpr size_t service_room = 64;
}

bool usable_pam_service(std::string_view service) {
    if (service.empty() || service.size() > service_room || service[0] == '.') return false;
    for (const char c : service) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

#ifdef CORVALIS_HAVE_PAM

namespace {

// The calls of libpam the check makes.
struct PamCalls {
    decltype(&::pam_start) start = nullptr;
    decltype(&::pam_set_item) set_item = nullptr;
    decltype(&::pam_authenticate) authenticate = nullptr;
    decltype(&::pam_acct_mgmt) acct_mgmt = nullptr;
    decltype(&::pam_end) end = nullptr;
};

struct PamLibrary {
    bool tried = false;
    bool loaded = false;
    PamCalls calls;
} library;

template <typename Function>
bool find_call(const char* name, Function& call) {
    call = reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
    return call != nullptr;
}

// Loaded into the process's global scope and its calls looked up there, so that they resolve
// as in a program linked with libpam: a library preloaded to stand in for it (pam_wrapper,
// in the tests) takes them. False when it is missing or lacks a call, and then for the rest
// of the run.
bool load_library() {
    if (library.tried) return library.loaded;
    library.tried = true;
    if (!::dlopen(CORVALIS_PAM_SONAME, RTLD_NOW | RTLD_GLOBAL)) return false;
    PamCalls& c = library.calls;
    library.loaded = find_call("pam_start", c.start) && find_call("pam_set_item", c.set_item) &&
                     find_call("pam_authenticate", c.authenticate) &&
                     find_call("pam_acct_mgmt", c.acct_mgmt) && find_call("pam_end", c.end);
    if (!library.loaded) c = PamCalls{};
    return library.loaded;
}

struct Exchange {
    const PamConversation* conversation = nullptr;
    bool left = false;
    unsigned delay_us = 0;
};

void drop_replies(pam_response* replies, int count) {
    for (int i = 0; i < count; ++i) {
        if (!replies[i].resp) continue;
        volatile char* bytes = replies[i].resp;
        for (size_t k = 0; bytes[k]; ++k) bytes[k] = '\0';
        std::free(replies[i].resp);
    }
    std::free(replies);
}

// Every question gets a box of its own, every message an error box; a style the program
// does not know ends the conversation.
int converse(int count, const pam_message** messages, pam_response** replies, void* data) {
    Exchange& exchange = *static_cast<Exchange*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !replies) return PAM_CONV_ERR;
    auto* out = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!out) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* m = messages[i];
        const std::string_view text = m && m->msg ? m->msg : "";
        const int style = m ? m->msg_style : -1;
        if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
            std::string answer;
            if (!exchange.conversation->ask(text, style == PAM_PROMPT_ECHO_ON, answer)) {
                wipe(answer);
                exchange.left = true;
                drop_replies(out, count);
                return PAM_CONV_ERR;
            }
            out[i].resp = ::strdup(answer.c_str());
            wipe(answer);
            if (!out[i].resp) {
                drop_replies(out, count);
                return PAM_BUF_ERR;
            }
        } else if (style == PAM_ERROR_MSG || style == PAM_TEXT_INFO) {
            if (!exchange.conversation->tell(text, style == PAM_ERROR_MSG)) {
                exchange.left = true;
                drop_replies(out, count);
                return PAM_CONV_ERR;
            }
        } else {
            drop_replies(out, count);
            return PAM_CONV_ERR;
        }
    }
    *replies = out;
    return PAM_SUCCESS;
}

// The modules' delay after a failure is kept, and waited out by the caller's refusal box,
// which shows while it holds, rather than by libpam, which would freeze the screen.
void keep_delay(int, unsigned delay_us, void* data) {
    Exchange& exchange = *static_cast<Exchange*>(data);
    if (delay_us > exchange.delay_us) exchange.delay_us = delay_us;
}

// Standard error points at /dev/null while it lives: a module's own output would land on
// the terminal, behind the screen.
struct QuietStandardError {
    int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    QuietStandardError() {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
};

}  // namespace

PamCheck check_account_password(std::string_view service, std::string_view user,
                                std::string_view tty, const PamConversation& conversation) {
    if (!usable_pam_service(service) || user.empty()) return PamCheck{PamOutcome::REFUSED};
    if (!load_library()) return PamCheck{PamOutcome::UNAVAILABLE};
    const PamCalls& pam = library.calls;
    Exchange exchange;
    exchange.conversation = &conversation;
    const pam_conv conv{converse, &exchange};
    const std::string service_name(service), user_name(user), terminal(tty);

    QuietStandardError quiet;
    pam_handle_t* handle = nullptr;
    int rc = pam.start(service_name.c_str(), user_name.c_str(), &conv, &handle);
    if (rc != PAM_SUCCESS) {
        if (handle) pam.end(handle, rc);
        return PamCheck{PamOutcome::REFUSED};
    }
    if (!terminal.empty()) pam.set_item(handle, PAM_TTY, terminal.c_str());
    // The user asks for themselves.
    pam.set_item(handle, PAM_RUSER, user_name.c_str());
    pam.set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(keep_delay));
    rc = pam.authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    // An expired, locked or otherwise refused account is refused like a wrong password.
    if (rc == PAM_SUCCESS) rc = pam.acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    pam.end(handle, rc);

    if (exchange.left) return PamCheck{PamOutcome::LEFT};
    if (rc == PAM_SUCCESS) return PamCheck{PamOutcome::ACCEPTED};
    return PamCheck{PamOutcome::REFUSED, uint32_t(exchange.delay_us / 1000)};
}

const char* pam_library_name() { return CORVALIS_PAM_SONAME; }

#else  // built without libpam's headers: the check is never available

PamCheck check_account_password(std::string_view, std::string_view, std::string_view,
                                const PamConversation&) {
    return PamCheck{PamOutcome::UNAVAILABLE};
}

const char* pam_library_name() { return ""; }

#endif

}  // namespace platform
