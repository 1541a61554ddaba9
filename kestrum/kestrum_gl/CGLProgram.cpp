/*
 * Builds a GLSL program from two shader sources, finds its built-in uniforms and loads them for
 * drawing. Setup runs in a fixed order: an init call compiles and attaches, addAttribute binds
 * locations, link makes the program usable, and updateUniforms then records where the built-ins
 * ended up. For each draw, use() must come before setUniformsForBuiltins() or any setter, because
 * GL writes uniforms to the current program. A failed step leaves m_uProgram at 0, which most
 * methods test before touching GL. All programs share the two counters behind CC_Random01.
 */
#include "kestrum/kestrum_gl/CGLProgram.h"

#include "kestrum/common/Check.h"

#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// GLSL requires #version to precede any declaration, so a shader source placed after this block
// cannot carry its own #version line. CC_Texture0 is not declared here; a shader that samples it
// must declare it itself.
const char* const kQVShaderUniformBlock =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

namespace {

// Indexed by the kUniform enum in the header, so both lists must keep the same order and length.
const char* const kBuiltinUniformNames[CGLProgram::kUniform_MAX] = {
    "CC_PMatrix", "CC_MVMatrix", "CC_MVPMatrix", "CC_Time", "CC_SinTime", "CC_CosTime", "CC_Random01", "CC_Texture0",
};

// Shared by every program: CC_Random01 steps by one every 31 frames of programs that use it.
int nFrame = 0;
int nNum = 0;

// glGetError also returns errors raised by earlier calls, so a report means the fault happened
// somewhere between the previous check and this one.
void CheckGLError(const char* operation, int line) {
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) KS_TRACE("OpenGL error 0x%04X in %s %s %d\n", err, "CGLProgram", operation, line);
}

std::string ShaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    // GL's reported length includes the terminating zero, while the written count below excludes
    // it, so the returned string has no trailing zero byte.
    std::vector<char> log(size_t(length) + 1, '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    return std::string(log.data(), size_t(written > 0 ? written : 0));
}

std::string ProgramInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<char> log(size_t(length) + 1, '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    return std::string(log.data(), size_t(written > 0 ? written : 0));
}

}  // namespace

CGLProgram::CGLProgram() : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_bUsesTime(false), m_nOwnMatrix(0) {
    std::memset(m_uUniforms, 0, sizeof(m_uUniforms));
    std::memset(m_mat, 0, sizeof(m_mat));
}

CGLProgram::~CGLProgram() {
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    if (m_uProgram) glDeleteProgram(m_uProgram);
}

bool CGLProgram::initWithFile(const char* vShaderFilename, const char* fShaderFilename) {
    std::string vertexSource, fragmentSource;
    if (vShaderFilename) vertexSource = getContentOfFile(vShaderFilename);
    if (fShaderFilename) fragmentSource = getContentOfFile(fShaderFilename);
    bool readable = true;
    // An empty file is handled like an unreadable one. Both sources are tested before returning,
    // so one run reports both problems.
    if (vertexSource.empty()) {
        KS_TRACE("CGLProgram: cannot read the vertex shader %s\n", vShaderFilename ? vShaderFilename : "(null)");
        readable = false;
    }
    if (fragmentSource.empty()) {
        KS_TRACE("CGLProgram: cannot read the fragment shader %s\n", fShaderFilename ? fShaderFilename : "(null)");
        readable = false;
    }
    if (!readable) {
        fflush(stdout);
        reset();
        return false;
    }
    return initWithVertexShaderByteArray(vertexSource.c_str(), fragmentSource.c_str());
}

bool CGLProgram::initWithVertexShaderByteArray(const char* vShaderByteArray, const char* fShaderByteArray) {
    reset();
    // Checking here picks up an error left pending by earlier GL work, so that it is not blamed on
    // the vertex shader.
    CheckGLError("reset", __LINE__);

    bool compiled = true;
    if (vShaderByteArray) {
        // A failure is only recorded at this point, so the fragment shader still compiles and its
        // log is printed too.
        if (!compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray)) compiled = false;
        CheckGLError("compile vertex shader", __LINE__);
    }
    if (fShaderByteArray) {
        if (!compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) compiled = false;
        CheckGLError("compile fragment shader", __LINE__);
    }
    if (!compiled) {
        // The shader resources are part of the installation: report and leave no program, so
        // that nothing draws through a half-built one.
        reset();
        return false;
    }

    m_uProgram = glCreateProgram();
    CheckGLError("create program", __LINE__);
    if (m_uVertShader) {
        glAttachShader(m_uProgram, m_uVertShader);
        CheckGLError("attach vertex shader", __LINE__);
    }
    if (m_uFragShader) {
        glAttachShader(m_uProgram, m_uFragShader);
        CheckGLError("attach fragment shader", __LINE__);
    }
    return true;
}

void CGLProgram::reset() {
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    if (m_uProgram) glDeleteProgram(m_uProgram);
    // Zeroing the handles lets reset() run repeatedly, and keeps the destructor from deleting the
    // same names again.
    m_uVertShader = m_uFragShader = m_uProgram = 0;
    std::memset(m_uUniforms, 0, sizeof(m_uUniforms));
}

// The handle is stored through the pointer before compiling and is kept on failure; the caller's
// reset() is what deletes it.
bool CGLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (!source) return false;
    *shader = glCreateShader(type);
    const GLchar* sources[2] = {kQVShaderUniformBlock, source};
    glShaderSource(*shader, 2, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        // The text read back is the built-in block joined to the source, which is what the
        // compiler actually saw.
        glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
        std::vector<char> text(size_t(length > 0 ? length : 0) + 1, '\0');
        if (length > 0) glGetShaderSource(*shader, length, nullptr, text.data());
        KS_TRACE("CGLProgram: ERROR: Failed to compile shader:\n%s\n", text.data());
        KS_TRACE("%s\n%s\n", type == GL_VERTEX_SHADER ? "CGLProgram: vertexShaderLog" : "CGLProgram: fragmentShaderLog",
                 ShaderInfoLog(*shader).c_str());
        fflush(stdout);
        return false;
    }
    return true;
}

// GL applies the binding at the next link, so a call made after link() has no effect on the linked
// program.
void CGLProgram::addAttribute(const char* attributeName, GLuint index) {
    if (!m_uProgram || !attributeName) return;
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool CGLProgram::link() {
    if (!m_uProgram) {
        // Nothing to link: the sources were missing or did not compile (already reported).
        KS_TRACE("CGLProgram: link without a program object\n");
        fflush(stdout);
        return false;
    }
    glLinkProgram(m_uProgram);
    // The shaders are still attached, so GL only marks them for deletion and frees them along with
    // the program.
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    m_uVertShader = m_uFragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The log has to be read before the program is deleted, since it goes away with it.
        KS_TRACE("CGLProgram: ERROR: Failed to link program: %i\n%s\n", int(m_uProgram),
                 ProgramInfoLog(m_uProgram).c_str());
        fflush(stdout);
        glDeleteProgram(m_uProgram);
        m_uProgram = 0;
    }
    CheckGLError("link", __LINE__);
    return status == GL_TRUE;
}

void CGLProgram::updateUniforms() {
    if (!m_uProgram) return;
    // Locations are assigned by linking, so this must follow link(). A built-in that the shader
    // does not use yields -1.
    for (int i = 0; i < kUniform_MAX; ++i) m_uUniforms[i] = glGetUniformLocation(m_uProgram, kBuiltinUniformNames[i]);
    m_bUsesTime =
        m_uUniforms[kUniformTime] != -1 || m_uUniforms[kUniformSinTime] != -1 || m_uUniforms[kUniformCosTime] != -1;
    CheckGLError("updateUniforms", __LINE__);
}

void CGLProgram::use() {
    if (!m_uProgram) return;
    glUseProgram(m_uProgram);
    if (m_uUniforms[kUniformSampler] != -1) {
        CheckGLError("use (before sampler)", __LINE__);
        // Sampler value 0 means texture unit 0, the unit cGLBindTexture2D binds to.
        glUniform1i(m_uUniforms[kUniformSampler], 0);
        CheckGLError("use (after sampler)", __LINE__);
    }
}

void CGLProgram::setUniformsForBuiltins() {
    if (!m_uProgram) return;
    // Only the value 1 selects m_mat. Otherwise the host's matrix is loaded, and if that is null
    // the uniform keeps its previous value.
    if (m_nOwnMatrix == 1) {
        glUniformMatrix4fv(m_uUniforms[kUniformMVPMatrix], 1, GL_FALSE, m_mat);
    } else {
        const float* mvp = static_cast<const float*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_MVP_MATRIX));
        if (mvp) glUniformMatrix4fv(m_uUniforms[kUniformMVPMatrix], 1, GL_FALSE, mvp);
    }
    if (m_uUniforms[kUniformRandom01] != -1) {
        // This counts calls, not screen frames: nFrame runs from 1 to 30, and the 31st call resets
        // it to 0 and advances nNum. Two programs using CC_Random01, each drawn once per frame,
        // therefore advance it about twice as fast.
        ++nFrame;
        if (nFrame >= 31) {
            ++nNum;
            nFrame = 0;
        }
        // The mask makes the value wrap, so 65535 is followed by 0, and a float holds every value
        // in that range exactly.
        const float value = float(nNum & 0xFFFF);
        glUniform4f(m_uUniforms[kUniformRandom01], value, value, value, value);
    }
}

// Copies the matrix, so the caller's array need not outlive the call. Nothing reaches GL until
// setUniformsForBuiltins() runs with the flag at 1.
void CGLProgram::SetOwnMatrix(const float matrix[16]) { std::memcpy(m_mat, matrix, sizeof(m_mat)); }

// Asks GL on each call; -1 covers a missing program, a null name and a name that is not an active
// uniform.
GLint CGLProgram::getUniformLocationForName(const char* name) const {
    if (!name || !m_uProgram) return -1;
    return glGetUniformLocation(m_uProgram, name);
}

// Ignores its arguments. No uploaded values are remembered, so each setter below always issues its
// GL call.
bool CGLProgram::updateUniformLocation(GLint, void*, unsigned int) { return true; }

// The setters write to whichever program is current, not necessarily this object, so call use()
// first. GL silently ignores location -1.
void CGLProgram::setUniformLocationWith1i(GLint l, GLint i1) { glUniform1i(l, i1); }
void CGLProgram::setUniformLocationWith2i(GLint l, GLint i1, GLint i2) { glUniform2i(l, i1, i2); }
void CGLProgram::setUniformLocationWith3i(GLint l, GLint i1, GLint i2, GLint i3) { glUniform3i(l, i1, i2, i3); }
void CGLProgram::setUniformLocationWith4i(GLint l, GLint i1, GLint i2, GLint i3, GLint i4) {
    glUniform4i(l, i1, i2, i3, i4);
}
// In the array setters n counts vectors, not numbers: n = 3 here reads six ints.
void CGLProgram::setUniformLocationWith2iv(GLint l, GLint* v, unsigned int n) { glUniform2iv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWith3iv(GLint l, GLint* v, unsigned int n) { glUniform3iv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWith4iv(GLint l, GLint* v, unsigned int n) { glUniform4iv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWith1f(GLint l, GLfloat f1) { glUniform1f(l, f1); }
void CGLProgram::setUniformLocationWith2f(GLint l, GLfloat f1, GLfloat f2) { glUniform2f(l, f1, f2); }
void CGLProgram::setUniformLocationWith3f(GLint l, GLfloat f1, GLfloat f2, GLfloat f3) { glUniform3f(l, f1, f2, f3); }
void CGLProgram::setUniformLocationWith4f(GLint l, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    glUniform4f(l, f1, f2, f3, f4);
}
void CGLProgram::setUniformLocationWith2fv(GLint l, GLfloat* v, unsigned int n) { glUniform2fv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWith3fv(GLint l, GLfloat* v, unsigned int n) { glUniform3fv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWith4fv(GLint l, GLfloat* v, unsigned int n) { glUniform4fv(l, GLsizei(n), v); }
void CGLProgram::setUniformLocationWithMatrix4fv(GLint l, GLfloat* m, unsigned int n) {
    // Each matrix is 16 floats in column-major order, since GL is told not to transpose.
    glUniformMatrix4fv(l, GLsizei(n), GL_FALSE, m);
}

void cGLBindTexture2D(GLuint textureId) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void cGLEnableVertexAttribs(unsigned int flags) {
    // Enabled arrays are recorded in the bound vertex array object, so unbinding first keeps these
    // changes out of a caller's object. Flags 0x5, for example, enable arrays 0 and 2.
    glBindVertexArray(0);
    if (flags & kQVVertexAttribFlag_Position) glEnableVertexAttribArray(0);
    if (flags & kQVVertexAttribFlag_Color) glEnableVertexAttribArray(1);
    if (flags & kQVVertexAttribFlag_TexCoords) glEnableVertexAttribArray(2);
}

void cMat4OrthographicProjection(float out[16], float left, float right, float bottom, float top, float nearVal,
                                 float farVal) {
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    // Maps each range onto -1 to 1. With left 0 and right 800, out[0] is 0.0025 and out[12] is -1,
    // so x = 800 gives 2 - 1 = 1. The two bounds of a pair must differ, or the division is by
    // zero.
    out[0] = 2.0f / (right - left);
    out[5] = 2.0f / (top - bottom);
    // The negative sign makes the view look down negative z: z = -nearVal maps to -1 and z =
    // -farVal to 1.
    out[10] = -2.0f / (farVal - nearVal);
    out[12] = -(left + right) / (right - left);
    out[13] = -(bottom + top) / (top - bottom);
    out[14] = -(nearVal + farVal) / (farVal - nearVal);
    out[15] = 1.0f;
}

void cGLProgramRandomCounters(int* frame, int* num) {
    // Either pointer may be null. The frame count lies between 0 and 30, and num is given without
    // the 16-bit mask.
    if (frame) *frame = nFrame;
    if (num) *num = nNum;
}
