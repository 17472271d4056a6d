/*
 * Keeps a singly linked list with its count and both ends. Inserts allocate an item and fix first
 * and last. Deletion walks from the head to find the item's predecessor, so it takes linear time.
 * Clearing frees every item, hands each entity to the optional callback, then resets the head;
 * entities are freed only that way.
 */
#include "bcp_list.h"

void list_init(list_head_s *head)
{
    head->count = 0;
    head->first = NULL;
    head->last = NULL;
}

list_item_s *list_insert_head(list_head_s *head, void *entity)
{
    return list_insert_after(head, NULL, entity);
}

list_item_s *list_insert_tail(list_head_s *head, void *entity)
{
    return list_insert_after(head, head->last, entity);
}

list_item_s *list_insert_after(list_head_s *head, list_item_s *after, void *entity)
{
    list_item_s *item = g_new0(list_item_s, 1);
    item->entity = entity;
    /* A NULL after means the front of the list, which is how list_insert_head works and how a tail
       insert into an empty list (last NULL) lands. */
    if (after == NULL) {
        item->next = head->first;
        head->first = item;
    } else {
        item->next = after->next;
        after->next = item;
    }
    /* The new item becomes last only when nothing follows it. */
    if (item->next == NULL)
        head->last = item;
    head->count++;
    return item;
}

void *list_delete(list_head_s *head, list_item_s *item)
{
    list_item_s *before = NULL;
    list_item_s *at = head->first;
    while (at != NULL && at != item) {
        before = at;
        at = at->next;
    }
    if (at == NULL)
        return NULL;
    if (before == NULL)
        head->first = at->next;
    else
        before->next = at->next;
    /* Deleting the tail makes the predecessor last, which is NULL when the list becomes empty. */
    if (head->last == at)
        head->last = before;
    head->count--;
    void *entity = at->entity;
    g_free(at);
    return entity;
}

void *list_replace(list_item_s *item, void *entity)
{
    void *old = item->entity;
    item->entity = entity;
    return old;
}

list_item_s *list_find(const list_head_s *head, list_match_fn match, const void *key)
{
    for (list_item_s *at = head->first; at != NULL; at = at->next) {
        if (match(at->entity, key))
            return at;
    }
    return NULL;
}

void list_clear(list_head_s *head, GDestroyNotify free_entity)
{
    list_item_s *at = head->first;
    while (at != NULL) {
        list_item_s *next = at->next;
        if (free_entity != NULL)
            free_entity(at->entity);
        g_free(at);
        at = next;
    }
    list_init(head);
}
