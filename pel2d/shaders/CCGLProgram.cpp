// GL programs: compiling, linking, built-in uniforms and the uniform cache.
#include "CCGLProgram.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "ccGLStateCache.h"
#include "cocoa/CCString.h"
#include "kmath.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "uthash.h"

NS_CC_BEGIN

// The bytes last sent for one uniform location.
typedef struct _hashUniformEntry {
    // Heap copy owned by the entry; clearUniformCache() frees it.
    GLvoid* value;
    // The longest value seen so far for the location, since the buffer grows but does not shrink.
    unsigned int bytes;  // size of the value buffer
    GLint location;      // key
    UT_hash_handle hh;
} tHashUniformEntry;

namespace {

// Handed to GL ahead of the shader's own text, so a shader can use these names without declaring
// them. CC_Texture0 is not among them: a shader that samples it has to declare it itself.
const char* const kPrelude =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

}  // namespace

// Makes no GL call, so an object can be built before a context exists; the GL program comes with
// one of the init methods.
CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_pHashForUniforms(NULL), m_bUsesTime(false) {
    memset(m_uUniforms, 0, sizeof(m_uUniforms));
}

CCGLProgram::~CCGLProgram() {
    // The id is 0 after a failed link() or a reset(), and then there is nothing left to delete.
    if (m_uProgram != 0) {
        ccGLDeleteProgram(m_uProgram);
    }
    clearUniformCache();
}

void CCGLProgram::clearUniformCache() {
    tHashUniformEntry* current_element = NULL;
    tHashUniformEntry* tmp = NULL;
    // HASH_ITER keeps the next element in tmp, which is what allows the current one to be unlinked
    // and freed inside the loop.
    HASH_ITER(hh, m_pHashForUniforms, current_element, tmp) {
        HASH_DEL(m_pHashForUniforms, current_element);
        free(current_element->value);
        free(current_element);
    }
    m_pHashForUniforms = NULL;
}

// Stops short of linking, because attribute locations have to be bound between this call and
// link(). The full order is init, addAttribute(), link(), updateUniforms().
bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    m_uProgram = glCreateProgram();

    m_uVertShader = m_uFragShader = 0;
    // Cached values describe another program's locations. Left in place, they could make the first
    // write to the new program look unchanged and be skipped.
    clearUniformCache();
    if (m_uProgram == 0) {
        CCLog("CCGLProgram: no program object (is a GL context current?)");
        return false;
    }

    if (vShaderByteArray != NULL) {
        compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray);
    }
    if (fShaderByteArray != NULL) {
        compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray);
    }

    // An id is still 0 when its source was null or no shader object could be made; that stage is
    // then not attached.
    if (m_uVertShader != 0) {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (m_uFragShader != 0) {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    return true;
}

bool CCGLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename) {
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    std::string vertexPath = fileUtils->fullPathForFilename(vShaderFilename);
    std::string fragmentPath = fileUtils->fullPathForFilename(fShaderFilename);
    CCString* vertexSource = CCString::createWithContentsOfFile(vertexPath.c_str());
    CCString* fragmentSource = CCString::createWithContentsOfFile(fragmentPath.c_str());
    // Both texts are checked before any GL object is created, so a missing file leaves the program
    // as it was.
    if (vertexSource == NULL || fragmentSource == NULL) {
        CCLog("CCGLProgram: cannot read the shader files %s and %s", vShaderFilename, fShaderFilename);
        return false;
    }
    return initWithVertexShaderByteArray(vertexSource->getCString(), fragmentSource->getCString());
}

void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    glBindAttribLocation(m_uProgram, index, attributeName);
}

// Call after a successful link(), which is when GL assigns locations. A uniform the shader does
// not use gets -1, and updateUniformLocation() refuses negative locations, so the setters can be
// called for it without a check.
void CCGLProgram::updateUniforms() {
    m_uUniforms[kCCUniformPMatrix] = glGetUniformLocation(m_uProgram, kCCUniformPMatrix_s);
    m_uUniforms[kCCUniformMVMatrix] = glGetUniformLocation(m_uProgram, kCCUniformMVMatrix_s);
    m_uUniforms[kCCUniformMVPMatrix] = glGetUniformLocation(m_uProgram, kCCUniformMVPMatrix_s);
    m_uUniforms[kCCUniformTime] = glGetUniformLocation(m_uProgram, kCCUniformTime_s);
    m_uUniforms[kCCUniformSinTime] = glGetUniformLocation(m_uProgram, kCCUniformSinTime_s);
    m_uUniforms[kCCUniformCosTime] = glGetUniformLocation(m_uProgram, kCCUniformCosTime_s);
    m_uUniforms[kCCUniformRandom01] = glGetUniformLocation(m_uProgram, kCCUniformRandom01_s);
    m_uUniforms[kCCUniformSampler] = glGetUniformLocation(m_uProgram, kCCUniformSampler_s);

    // Any one of the three is enough; setUniformsForBuiltins() tests this flag to skip the
    // director and the trigonometry for programs without them.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;

    // glUniform calls act on the current program, so this has to come before the sampler is set.
    use();

    // the sampler reads texture unit 0
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == NULL) {
        return false;
    }

    const GLchar* sources[] = {kPrelude, source};

    *shader = glCreateShader(type);
    if (*shader == 0) {
        // no GL context: nothing can be compiled, and nothing will be drawn
        return false;
    }
    // GL joins the two strings in order. The null length array tells it that both are
    // zero-terminated.
    glShaderSource(*shader, sizeof(sources) / sizeof(*sources), sources, NULL);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        // a built-in program that does not compile cannot be drawn with: stop here, saying why
        const char* log = logForOpenGLObject(*shader, glGetShaderiv, glGetShaderInfoLog);
        fprintf(stderr, "Pel2d: a %s shader failed to compile:\n%s\n%s\n",
                type == GL_VERTEX_SHADER ? "vertex" : "fragment", source, log != NULL ? log : "");
        abort();
    }
    // Reached only after a successful compile, as a failure has already ended the process.
    return status == GL_TRUE;
}

// Asks GL on each call, so callers that set a uniform often should keep the answer. The -1 for an
// unknown name can go straight to the setters, which ignore it.
GLint CCGLProgram::getUniformLocationForName(const char* name) {
    if (name == NULL || m_uProgram == 0) {
        return -1;
    }
    return glGetUniformLocation(m_uProgram, name);
}

bool CCGLProgram::link() {
    if (m_uProgram == 0) {
        return false;
    }

    glLinkProgram(m_uProgram);

    // The linked program no longer needs the shader objects, whether or not linking worked. GL
    // merely marks an attached shader for deletion and frees it once the program lets go of it.
    if (m_uVertShader != 0) {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader != 0) {
        glDeleteShader(m_uFragShader);
    }
    m_uVertShader = m_uFragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The log has to be read while the program still exists, so this comes before the delete.
        const char* log = programLog();
        fprintf(stderr, "Pel2d: a program failed to link: %s\n", log != NULL ? log : "");
        ccGLDeleteProgram(m_uProgram);
        // Keeps the destructor from deleting the same id again and makes
        // getUniformLocationForName() answer -1.
        m_uProgram = 0;
        return false;
    }
    return true;
}

// The uniform setters do not call this themselves. Setting a uniform while another program is
// current would send the value there, yet record it in this program's cache.
void CCGLProgram::use() { ccGLUseProgram(m_uProgram); }

// Serves shaders and programs alike: the caller passes the matching pair of GL functions for the
// kind of object.
const char* CCGLProgram::logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc) {
    GLint logLength = 0;
    infoFunc(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength < 1) {
        return NULL;
    }
    // One zeroed byte more than GL reports, so the text is terminated in any case: a length of 20
    // gives 21 bytes.
    std::vector<char> logBytes(static_cast<size_t>(logLength) + 1, '\0');
    GLsizei charsWritten = 0;
    logFunc(object, logLength, &charsWritten, logBytes.data());
    // The vector dies on return, so the text is copied into an autoreleased CCString whose buffer
    // outlives the call.
    return CCString::create(std::string(logBytes.data()))->getCString();
}

// Useful between init and link(). After link() the shader id is 0, the length query leaves
// logLength at 0 and the answer is null.
const char* CCGLProgram::vertexShaderLog() {
    return logForOpenGLObject(m_uVertShader, glGetShaderiv, glGetShaderInfoLog);
}

const char* CCGLProgram::fragmentShaderLog() {
    return logForOpenGLObject(m_uFragShader, glGetShaderiv, glGetShaderInfoLog);
}

const char* CCGLProgram::programLog() { return logForOpenGLObject(m_uProgram, glGetProgramiv, glGetProgramInfoLog); }

const char* CCGLProgram::description() {
    return CCString::createWithFormat("<CCGLProgram = %08lX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)),
                                      static_cast<int>(m_uProgram), static_cast<int>(m_uVertShader),
                                      static_cast<int>(m_uFragShader))
        ->getCString();
}

// Every setter below asks here first and calls GL only on true. The comparison is by raw bytes and
// the type is not recorded: 0.0f and -0.0f count as different, which costs one extra GL call at
// most.
bool CCGLProgram::updateUniformLocation(GLint location, GLvoid* data, unsigned int bytes) {
    if (location < 0) {
        return false;
    }

    tHashUniformEntry* element = NULL;
    HASH_FIND_INT(m_pHashForUniforms, &location, element);

    // A first write is reported as changed whatever its value, since nothing is known yet about
    // what the location holds.
    if (element == NULL) {
        element = static_cast<tHashUniformEntry*>(calloc(1, sizeof(*element)));
        if (element == NULL) {
            exit(-1);
        }
        element->location = location;
        // malloc(0) may return null, so at least one byte is requested and a null result can only
        // mean that memory ran out.
        element->value = malloc(bytes > 0 ? bytes : 1);
        if (element->value == NULL) {
            exit(-1);
        }
        memcpy(element->value, data, bytes);
        element->bytes = bytes;
        HASH_ADD_INT(m_pHashForUniforms, location, element);
        return true;
    }

    if (bytes > element->bytes) {
        // a longer value than before: the entry grows instead of being overrun
        void* grown = realloc(element->value, bytes);
        if (grown == NULL) {
            exit(-1);
        }
        // realloc may have moved the buffer, so the new pointer replaces the old one before
        // anything is copied.
        element->value = grown;
        memcpy(element->value, data, bytes);
        element->bytes = bytes;
        return true;
    }

    // A shorter value is compared and stored over the front only. After two vec4 (32 bytes),
    // writing one vec4 touches the first 16; the rest still matches the second array element,
    // which GL leaves alone as well.
    if (memcmp(element->value, data, bytes) == 0) {
        return false;
    }
    memcpy(element->value, data, bytes);
    return true;
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    // Packed into an array so that the components lie side by side and can be compared and stored
    // as one block; the other multi-component setters do the same.
    GLint ints[2] = {i1, i2};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform2i(location, i1, i2);
    }
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    GLint ints[3] = {i1, i2, i3};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform3i(location, i1, i2, i3);
    }
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    GLint ints[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform4i(location, i1, i2, i3, i4);
    }
}

// numberOfArrays counts vectors, not integers: 3 means 6 integers, or 24 bytes. The 3iv and 4iv
// forms and the float versions count the same way.
void CCGLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(int) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(int) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(int) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 2 * numberOfArrays)) {
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// One matrix is 16 floats, 64 bytes. GL_FALSE means no transposing, so the input must already be
// in column-major order.
void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// Call after use(), once the matrix stacks hold the state for the draw. The matrices go through
// the cache, so consecutive draws with the same transform send nothing again.
void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 matrixP;
    kmMat4 matrixMV;
    kmMat4 matrixMVP;

    kmGLGetMatrix(KM_GL_PROJECTION, &matrixP);
    kmGLGetMatrix(KM_GL_MODELVIEW, &matrixMV);
    // Projection times model-view, in that order: a vertex multiplied by the result is moved into
    // view space first and projected second.
    kmMat4Multiply(&matrixMVP, &matrixP, &matrixMV);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], matrixP.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], matrixMV.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], matrixMVP.mat, 1);

    if (m_bUsesTime) {
        CCDirector* director = CCDirector::sharedDirector();
        // frame-count time: it stands still while the director is paused or not drawing
        float time =
            static_cast<float>(static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval());

        // Scaled copies of the time in seconds: 120 frames at an interval of 1/60 give 2, sent as
        // (0.2, 2, 4, 8).
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], static_cast<float>(time / 10.0), time, time * 2,
                                 time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], static_cast<float>(time / 8.0),
                                 static_cast<float>(time / 4.0), static_cast<float>(time / 2.0), sinf(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], static_cast<float>(time / 8.0),
                                 static_cast<float>(time / 4.0), static_cast<float>(time / 2.0), cosf(time));
    }

    // Programs without the uniform draw no numbers, so they do not advance the shared rand()
    // sequence. The divisor is 2 to the power 31, which puts the results between 0 and 1 where
    // RAND_MAX is 2147483647.
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        float x = static_cast<float>(rand() / 2147483648.0);
        float y = static_cast<float>(rand() / 2147483648.0);
        float z = static_cast<float>(rand() / 2147483648.0);
        float w = static_cast<float>(rand() / 2147483648.0);
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], x, y, z, w);
    }
}

// Leaves the object ready for another init call. m_bUsesTime keeps its old value until
// updateUniforms() works it out again.
void CCGLProgram::reset() {
    m_uVertShader = m_uFragShader = 0;
    memset(m_uUniforms, 0, sizeof(m_uUniforms));

    // the GL objects went with their context; nothing is deleted
    m_uProgram = 0;

    // The cache is ordinary heap memory that did not go with the context, so it is freed. Emptying
    // it also makes the rebuilt program receive every value afresh.
    clearUniformCache();
}

NS_CC_END
