#ifndef BCP_LIST_H
#define BCP_LIST_H

#include <glib.h>

G_BEGIN_DECLS

/* A singly linked list of untyped entities with its count and both ends.
 * The list owns its items, not the entities: whoever deletes an item frees
 * the entity it held. Not locked; the owner of the list serialises use. */
typedef struct list_item_s {
    void *entity;
    struct list_item_s *next;
} list_item_s;

typedef struct list_head_s {
    int count;
    list_item_s *first;
    list_item_s *last;
} list_head_s;

/* TRUE when entity is the one looked for; key is the caller's. */
typedef gboolean (*list_match_fn)(const void *entity, const void *key);

void list_init(list_head_s *head);
list_item_s *list_insert_head(list_head_s *head, void *entity);
list_item_s *list_insert_tail(list_head_s *head, void *entity);
/* Inserts behind after, which must belong to head; at the head for NULL. */
list_item_s *list_insert_after(list_head_s *head, list_item_s *after, void *entity);
/* Unlinks and frees item and returns its entity; NULL when item is not in
 * head. */
void *list_delete(list_head_s *head, list_item_s *item);
/* Puts entity into item and returns the entity it held before. */
void *list_replace(list_item_s *item, void *entity);
list_item_s *list_find(const list_head_s *head, list_match_fn match, const void *key);
/* Deletes every item, handing each entity to free_entity (when given). */
void list_clear(list_head_s *head, GDestroyNotify free_entity);

G_END_DECLS

#endif
