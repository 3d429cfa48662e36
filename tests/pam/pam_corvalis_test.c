/* A PAM module of the tests' own, for what pam_matrix does not do. Options:
 *   info=TEXT   auth: sends TEXT as an information message, then succeeds
 *   error=TEXT  auth: sends TEXT as an error message, then succeeds
 *   code=VALUE  auth: asks "One-time code:" without echo; succeeds when VALUE is typed
 *   expired     account: the account has expired
 * Without options every call succeeds. A text with blanks is written [info=a text]. */
#include <security/pam_ext.h>
#include <security/pam_modules.h>
#include <stdlib.h>
#include <string.h>

static const char* option(int argc, const char** argv, const char* name) {
    const size_t n = strlen(name);
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    return NULL;
}

static int flag(int argc, const char** argv, const char* name) {
    for (int i = 0; i < argc; ++i)
        if (strcmp(argv[i], name) == 0) return 1;
    return 0;
}

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* pamh, int flags, int argc, const char** argv) {
    (void)flags;
    const char* info = option(argc, argv, "info");
    const char* error = option(argc, argv, "error");
    const char* code = option(argc, argv, "code");
    if (info && pam_info(pamh, "%s", info) != PAM_SUCCESS) return PAM_CONV_ERR;
    if (error && pam_error(pamh, "%s", error) != PAM_SUCCESS) return PAM_CONV_ERR;
    if (code) {
        char* typed = NULL;
        if (pam_prompt(pamh, PAM_PROMPT_ECHO_OFF, &typed, "One-time code:") != PAM_SUCCESS || !typed)
            return PAM_CONV_ERR;
        const int right = strcmp(typed, code) == 0;
        memset(typed, 0, strlen(typed));
        free(typed);
        return right ? PAM_SUCCESS : PAM_AUTH_ERR;
    }
    return PAM_SUCCESS;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t* pamh, int flags, int argc, const char** argv) {
    (void)pamh, (void)flags, (void)argc, (void)argv;
    return PAM_SUCCESS;
}

PAM_EXTERN int pam_sm_acct_mgmt(pam_handle_t* pamh, int flags, int argc, const char** argv) {
    (void)pamh, (void)flags;
    return flag(argc, argv, "expired") ? PAM_ACCT_EXPIRED : PAM_SUCCESS;
}
