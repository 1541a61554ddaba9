/*
 * Keeps three static matrix stacks and a pointer to the one that push, pop, load and multiply work
 * on. The stacks come into being on first use with an identity matrix at the bottom, so callers
 * need no setup call. Translation, rotation and scaling each build a matrix and pass it to
 * kmGLMultMatrix.
 */
#include "matrix.h"

#include <stddef.h>

#include "mat4stack.h"

static km_mat4_stack modelview_matrix_stack;
static km_mat4_stack projection_matrix_stack;
static km_mat4_stack texture_matrix_stack;
static km_mat4_stack* current_stack = NULL;
static int initialized = 0;

static void lazyInitialize(void) {
    kmMat4 identity;
    if (initialized) return;

    km_mat4_stack_initialize(&modelview_matrix_stack);
    km_mat4_stack_initialize(&projection_matrix_stack);
    km_mat4_stack_initialize(&texture_matrix_stack);
    /* Model-view stays selected until kmGLMatrixMode picks another stack. */
    current_stack = &modelview_matrix_stack;
    initialized = 1;

    kmMat4Identity(&identity);
    km_mat4_stack_push(&modelview_matrix_stack, &identity);
    km_mat4_stack_push(&projection_matrix_stack, &identity);
    km_mat4_stack_push(&texture_matrix_stack, &identity);
}

static km_mat4_stack* stackForMode(kmGLEnum mode) {
    switch (mode) {
    case KM_GL_MODELVIEW:
        return &modelview_matrix_stack;
    case KM_GL_PROJECTION:
        return &projection_matrix_stack;
    case KM_GL_TEXTURE:
        return &texture_matrix_stack;
    default:
        return NULL;
    }
}

void kmGLMatrixMode(kmGLEnum mode) {
    km_mat4_stack* stack;
    lazyInitialize();
    stack = stackForMode(mode);
    if (stack != NULL) current_stack = stack;
}

void kmGLPushMatrix(void) {
    kmMat4 top;
    lazyInitialize();
    /* The top is NULL only when no memory could be had for the stack. */
    if (current_stack->top == NULL) return;
    /* The local copy stays valid if the push replaces the block that top points into. */
    top = *current_stack->top;
    km_mat4_stack_push(current_stack, &top);
}

void kmGLPopMatrix(void) {
    if (!initialized || current_stack == NULL) return;
    /* After two pushes on a fresh stack there are 3 matrices: two pops work, a third does nothing. */
    if (current_stack->item_count <= 1) return;
    km_mat4_stack_pop(current_stack);
}

void kmGLLoadIdentity(void) {
    lazyInitialize();
    if (current_stack->top != NULL) kmMat4Identity(current_stack->top);
}

void kmGLLoadMatrix(const kmMat4* pIn) {
    lazyInitialize();
    if (current_stack->top != NULL) kmMat4Assign(current_stack->top, pIn);
}

void kmGLMultMatrix(const kmMat4* pIn) {
    lazyInitialize();
    if (current_stack->top != NULL) kmMat4Multiply(current_stack->top, current_stack->top, pIn);
}

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 translation;
    kmMat4Translation(&translation, x, y, z);
    kmGLMultMatrix(&translation);
}

void kmGLRotatef(float angle, float x, float y, float z) {
    kmVec3 axis;
    kmMat4 rotation;
    kmVec3Fill(&axis, x, y, z);
    kmMat4RotationAxisAngle(&rotation, &axis, kmDegreesToRadians(angle));
    kmGLMultMatrix(&rotation);
}

/* The call made last reaches vertices first: on an identity top, kmGLTranslatef(10, 0, 0) followed
   by kmGLScalef(2, 2, 2) takes x = 3 to 3 * 2 + 10 = 16. */
void kmGLScalef(float x, float y, float z) {
    kmMat4 scaling;
    kmMat4Scaling(&scaling, x, y, z);
    kmGLMultMatrix(&scaling);
}

/* Reads the given mode's stack without changing which one is current. */
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut) {
    km_mat4_stack* stack;
    lazyInitialize();
    stack = stackForMode(mode);
    if (stack != NULL && stack->top != NULL) kmMat4Assign(pOut, stack->top);
}

void kmGLFreeAll(void) {
    km_mat4_stack_release(&modelview_matrix_stack);
    km_mat4_stack_release(&projection_matrix_stack);
    km_mat4_stack_release(&texture_matrix_stack);
    /* Clearing the flag lets the next call that needs the stacks build them afresh, with
       model-view selected again. */
    initialized = 0;
    current_stack = NULL;
}
