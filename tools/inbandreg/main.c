/* inbandreg: one account operation against an XMPP server per run.
 *
 *   inbandreg -r server name password email resource   register
 *   inbandreg -a server name password resource         test name/password
 *   inbandreg -p server name oldpass newpass resource  change the password
 *
 * A password given as "-" is read from the next line of standard input
 * (for -p with both as "-": the old one first), so that it never shows in
 * the process list. Everything goes to standard output; the last line is
 * "SUCCEED" or "FAILED" and the exit status is 0 or -1 (255). The viewer
 * reads only the exit status. */
#include "bcp_xmpp.h"

#include <stdio.h>
#include <string.h>

/* Size of each argument buffer, terminator included. */
#define ARG_BUFFER_SIZE 256

/* What the echo line shows in place of a password. */
#define PASSWORD_MASK "******"

static void print_usage(const char *program)
{
    printf("usage:\n");
    printf("to register: %s -r server name password email resource\n", program);
    printf("to authorize:%s -a server name password resource\n", program);
    printf("to change password:%s -p server name oldpass  newpass resource\n", program);
}

/* A password as the echo line shows it: masked, but an empty one stays
 * visibly empty. */
static const char *masked(const char *password)
{
    return *password != '\0' ? PASSWORD_MASK : "";
}

/* The password argument that stands for a line of standard input. */
#define PASSWORD_FROM_STDIN "-"

/* Replaces a password argument of "-" by the next line of standard input,
 * without its newline. An empty line, a missing line or one that does not
 * fit the buffer fails with a reason: a cut or empty password would test or
 * register another password than the caller's. */
static int resolve_password(char *password, const char **problem)
{
    if (strcmp(password, PASSWORD_FROM_STDIN) != 0)
        return 1;
    if (fgets(password, ARG_BUFFER_SIZE, stdin) == NULL) {
        *problem = "no password line on standard input";
        return 0;
    }
    size_t length = strlen(password);
    if (length > 0 && password[length - 1] == '\n') {
        password[--length] = '\0';
    } else if (!feof(stdin)) {
        *problem = "the password line on standard input is too long";
        return 0;
    }
    if (length == 0) {
        *problem = "the password line on standard input is empty";
        return 0;
    }
    return 1;
}

/* Resolves the passwords of one operation in order; prints the reason and
 * returns 0 when one cannot be read. */
static int resolve_passwords(char *first, char *second)
{
    const char *problem = NULL;
    if (resolve_password(first, &problem) && (second == NULL || resolve_password(second, &problem)))
        return 1;
    printf("Failed to read the password: %s\n", problem);
    return 0;
}

/* Copies each argument into its buffer. An argument that does not fit is
 * refused instead of cut: a cut password would register or test another
 * password than the caller's. */
static int copy_arguments(char **argv, int count, char *buffers[])
{
    for (int i = 0; i < count; ++i) {
        if (strlen(argv[i]) >= ARG_BUFFER_SIZE)
            return 0;
        strcpy(buffers[i], argv[i]);
    }
    return 1;
}

/* Prints the last line and gives the exit status of a run. */
static int finish(int succeeded)
{
    printf(succeeded ? "SUCCEED\n" : "FAILED\n");
    return succeeded ? 0 : -1;
}

int main(int argc, char **argv)
{
    char server[ARG_BUFFER_SIZE];
    char username[ARG_BUFFER_SIZE];
    char password[ARG_BUFFER_SIZE];
    char new_password[ARG_BUFFER_SIZE];
    char email[ARG_BUFFER_SIZE];
    char resource[ARG_BUFFER_SIZE];
    int result = 0;

    /* Line-buffered so that a caller reading the pipe sees each line as the
     * step it reports ends. */
    setvbuf(stdout, NULL, _IOLBF, 0);

    if (argc == 1) {
        print_usage(argv[0]);
        return -1;
    }

    const char *mode = argv[1];
    int expected;
    if (strcmp(mode, "-r") == 0 || strcmp(mode, "-p") == 0) {
        expected = 7;
    } else if (strcmp(mode, "-a") == 0) {
        expected = 6;
    } else {
        print_usage(argv[0]);
        return -1;
    }
    if (argc != expected) {
        print_usage(argv[0]);
        return -1;
    }

    int i = 2;
    if (strcmp(mode, "-r") == 0) {
        char *buffers[] = {server, username, password, email, resource};
        if (!copy_arguments(argv + i, 5, buffers)) {
            print_usage(argv[0]);
            return -1;
        }
        if (!resolve_passwords(password, NULL))
            return finish(0);
        printf("server:%s,username:%s,password:%s,email:%s,resource:%s\n", server, username,
               masked(password), email, resource);
        result = bcp_register_xmpp_block(server, username, password, email, resource);
    } else if (strcmp(mode, "-a") == 0) {
        char *buffers[] = {server, username, password, resource};
        if (!copy_arguments(argv + i, 4, buffers)) {
            print_usage(argv[0]);
            return -1;
        }
        if (!resolve_passwords(password, NULL))
            return finish(0);
        printf("server:%s,username:%s,password:%s,resource:%s\n", server, username,
               masked(password), resource);
        result = bcp_authenticate_xmpp(server, username, password, resource);
    } else {
        char *buffers[] = {server, username, password, new_password, resource};
        if (!copy_arguments(argv + i, 5, buffers)) {
            print_usage(argv[0]);
            return -1;
        }
        if (!resolve_passwords(password, new_password))
            return finish(0);
        printf("server:%s,username:%s,old password:%s, new password:%s,resource:%s\n", server,
               username, masked(password), masked(new_password), resource);
        result = bcp_changepwd_xmpp(server, username, password, new_password, resource);
    }

    return finish(result);
}
