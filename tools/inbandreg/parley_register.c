#include "parley_register.h"

#include "parley_connection.h"

#define PARLEY_NS_REGISTER "jabber:iq:register"

/* Fixed resources of the tool's own short sessions. */
#define PARLEY_RESOURCE_PASSWORD_CHANGE "Password changer"
#define PARLEY_RESOURCE_AUTHENTICATION "Authenticating Account"

static gboolean parley_password_given(const ParleyAccount *account)
{
    if (account->password == NULL || *account->password == '\0') {
        g_print("****** Password can't be NULL or empty!\n");
        return FALSE;
    }
    return TRUE;
}

/* <iq type='set'><query xmlns='jabber:iq:register'><username/><password/>
 * [<email/>]</query></iq>, no 'to': the request goes to the server the
 * stream is addressed to. */
static LmMessage *parley_register_request(const gchar *username, const gchar *password,
                                          const gchar *email)
{
    LmMessage *request = lm_message_new_with_sub_type(NULL, LM_MESSAGE_TYPE_IQ,
                                                      LM_MESSAGE_SUB_TYPE_SET);
    LmMessageNode *query = lm_message_node_add_child(request->node, "query", NULL);
    lm_message_node_set_attribute(query, "xmlns", PARLEY_NS_REGISTER);
    lm_message_node_add_child(query, "username", username);
    lm_message_node_add_child(query, "password", password);
    if (email != NULL)
        lm_message_node_add_child(query, "email", email);
    return request;
}

/* The reason of an error reply: the error element's own text; servers that
 * put their text in a <text/> child or only name a condition get that
 * text, or else the condition's element name. */
static const gchar *parley_error_reason(LmMessageNode *error)
{
    const gchar *value = lm_message_node_get_value(error);
    if (value != NULL && *value != '\0')
        return value;
    LmMessageNode *text = lm_message_node_get_child(error, "text");
    if (text != NULL) {
        value = lm_message_node_get_value(text);
        if (value != NULL && *value != '\0')
            return value;
    }
    for (LmMessageNode *child = error->children; child != NULL; child = child->next) {
        if (g_strcmp0(child->name, "text") != 0 && child->name != NULL)
            return child->name;
    }
    return "Unknown error";
}

gboolean parley_register_account(ParleyAccount *account, const gchar *newpwd)
{
    g_return_val_if_fail(account != NULL, FALSE);
    if (!parley_password_given(account))
        return FALSE;

    ParleyJID *jid = parley_jid_ref(account->jid);
    gchar *username = parley_jid_get_part_name(jid);
    ParleyConnection *pc = parley_connection_new(account);

    g_print("Registering account, server:%s, jid_str = %s, port:%d, use_ssl:%d\n",
            account->server, jid->full, (int) account->port, account->use_ssl ? 1 : 0);

    GError *error = NULL;
    gboolean succeeded = FALSE;
    /* Why the request is not sent, once a step before it has failed; each
     * later step then prints its own failure line with this reason. */
    const gchar *not_sent = NULL;
    if (!parley_connection_open(pc, &error)) {
        /* Nothing is sent on a connection that is not secured. */
        g_print("Failed to open: %s\n", error->message);
        g_clear_error(&error);
        not_sent = "the connection is not open";
    }

    if (newpwd != NULL) {
        if (not_sent != NULL) {
            g_print("Failed to authenticate: %s\n", not_sent);
        } else if (!parley_connection_authenticate(pc, username, account->password,
                                                   PARLEY_RESOURCE_PASSWORD_CHANGE, &error)) {
            /* Never sent on a stream that is not signed in: there the
             * request would register the name as a new account. */
            g_print("Failed to authenticate: %s\n", error->message);
            g_clear_error(&error);
            not_sent = "not signed in with the old password";
        }
    }

    LmMessage *request = NULL;
    LmMessage *reply = NULL;
    if (not_sent != NULL) {
        g_print("Failed to send registration request: %s\n", not_sent);
    } else {
        request = parley_register_request(username, newpwd != NULL ? newpwd : account->password,
                                          newpwd != NULL ? NULL : account->email);
        reply = parley_connection_send_with_reply(pc, request, &error);
        if (reply == NULL) {
            g_print("Failed to send registration request: %s\n", error->message);
            g_clear_error(&error);
        }
    }

    if (reply != NULL && lm_message_get_sub_type(reply) == LM_MESSAGE_SUB_TYPE_RESULT) {
        g_print("Succeeded in register account '%s@%s'\n", username, account->server);
        if (newpwd != NULL)
            parley_account_set_password(account, newpwd);
        succeeded = TRUE;
    } else {
        g_print("Failed to register account '%s@%s' due to: ", username, account->server);
        LmMessageNode *error_node =
            reply != NULL ? lm_message_node_get_child(reply->node, "error") : NULL;
        g_print("%s\n", error_node != NULL ? parley_error_reason(error_node) : "Unknown error");
    }

    if (reply != NULL)
        lm_message_unref(reply);
    if (request != NULL)
        lm_message_unref(request);
    parley_connection_free(pc);
    g_free(username);
    parley_jid_unref(jid);
    return succeeded;
}

gboolean parley_authenticate_account(gpointer app, ParleyAccount *account)
{
    (void) app;
    g_return_val_if_fail(account != NULL, FALSE);
    if (!parley_password_given(account))
        return FALSE;

    ParleyConnection *pc = parley_connection_new(account);
    gboolean succeeded = TRUE;
    GError *error = NULL;
    if (!parley_connection_open(pc, &error)) {
        g_print("Failed to open: %s\n", error->message);
        g_clear_error(&error);
        succeeded = FALSE;
    }

    ParleyJID *jid = parley_jid_ref(account->jid);
    gchar *username = parley_jid_get_part_name(jid);
    if (!parley_connection_authenticate(pc, username, account->password,
                                        PARLEY_RESOURCE_AUTHENTICATION, &error)) {
        g_print("Failed to authenticate: %s\n", error->message);
        g_clear_error(&error);
        succeeded = FALSE;
    }

    g_free(username);
    parley_jid_unref(jid);
    parley_connection_free(pc);
    return succeeded;
}
