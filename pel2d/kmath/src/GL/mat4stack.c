#include "mat4stack.h"

#include <stdlib.h>
#include <string.h>

static int grow(km_mat4_stack* stack) {
    int capacity = stack->capacity + KM_MAT4_STACK_GROWTH;
    kmMat4* block = (kmMat4*)malloc(sizeof(kmMat4) * (size_t)capacity);
    if (block == NULL) return 0;
    if (stack->stack != NULL && stack->item_count > 0) {
        memcpy(block, stack->stack, sizeof(kmMat4) * (size_t)stack->item_count);
    }
    free(stack->stack);
    stack->stack = block;
    stack->capacity = capacity;
    stack->top = stack->item_count > 0 ? &block[stack->item_count - 1] : NULL;
    return 1;
}

void km_mat4_stack_initialize(km_mat4_stack* stack) {
    stack->stack = (kmMat4*)malloc(sizeof(kmMat4) * KM_MAT4_STACK_INITIAL_CAPACITY);
    stack->capacity = stack->stack != NULL ? KM_MAT4_STACK_INITIAL_CAPACITY : 0;
    stack->item_count = 0;
    stack->top = NULL;
}

void km_mat4_stack_push(km_mat4_stack* stack, const kmMat4* item) {
    /* Normally there is always room (the block grows as soon as it is full); this only matters
     * when an earlier growth ran out of memory. */
    if (stack->item_count >= stack->capacity && !grow(stack)) return;

    /* item may point into the block: copy it before anything moves. */
    kmMat4 copy = *item;
    stack->stack[stack->item_count] = copy;
    stack->top = &stack->stack[stack->item_count];
    stack->item_count++;

    if (stack->item_count >= stack->capacity) grow(stack);
}

void km_mat4_stack_pop(km_mat4_stack* stack) {
    if (stack->item_count <= 0) return;
    stack->item_count--;
    stack->top = stack->item_count > 0 ? &stack->stack[stack->item_count - 1] : NULL;
}

void km_mat4_stack_release(km_mat4_stack* stack) {
    free(stack->stack);
    stack->stack = NULL;
    stack->top = NULL;
    stack->item_count = 0;
    stack->capacity = 0;
}
