/* A growable stack of 4 x 4 matrices. */
#ifndef PEL2D_KMATH_GL_MAT4STACK_H
#define PEL2D_KMATH_GL_MAT4STACK_H

#include "../mat4.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KM_MAT4_STACK_INITIAL_CAPACITY 30
#define KM_MAT4_STACK_GROWTH 50

typedef struct km_mat4_stack {
    int capacity;   /* matrices the block can hold */
    int item_count; /* matrices on the stack */
    kmMat4* top;    /* the topmost matrix, NULL when empty */
    kmMat4* stack;  /* the block, capacity entries */
} km_mat4_stack;

void km_mat4_stack_initialize(km_mat4_stack* stack);
void km_mat4_stack_push(km_mat4_stack* stack, const kmMat4* item);
/* An empty stack is left as it is. */
void km_mat4_stack_pop(km_mat4_stack* stack);
void km_mat4_stack_release(km_mat4_stack* stack);

#ifdef __cplusplus
}
#endif

#endif
