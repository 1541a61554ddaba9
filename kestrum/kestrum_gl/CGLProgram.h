// One GLSL program of the library: a vertex and a fragment shader, each prefixed with the block
// of built-in uniform declarations, attribute locations bound before linking, and the built-in
// uniforms (the model-view-projection matrix above all) set before every draw.
//
// Creation sequence: construct; initWithFile (vertex path, fragment path); addAttribute
// ("a_position", 0); addAttribute ("a_texCoord", 2); link; updateUniforms. A shader that does
// not compile or a program that does not link prints the GL info log and leaves a program that
// isValid() reports false and that draws nothing.
#ifndef KESTRUM_GL_CGLPROGRAM_H
#define KESTRUM_GL_CGLPROGRAM_H

#include <GL/gl.h>
#include <GL/glext.h>

// Attribute locations shared by every program of the library.
enum {
    kQVVertexAttrib_Position = 0,
    kQVVertexAttrib_TexCoords = 2,
};
#define kQVAttributeNamePosition "a_position"
#define kQVAttributeNameTexCoord "a_texCoord"

// Bits of cGLEnableVertexAttribs.
enum {
    kQVVertexAttribFlag_Position = 1 << 0,
    kQVVertexAttribFlag_Color = 1 << 1,
    kQVVertexAttribFlag_TexCoords = 1 << 2,
    kQVVertexAttribFlag_PosTex = kQVVertexAttribFlag_Position | kQVVertexAttribFlag_TexCoords,
};

// Prepended to every shader source.
extern const char* const kQVShaderUniformBlock;

class CGLProgram {
public:
    enum {
        kUniformPMatrix,
        kUniformMVMatrix,
        kUniformMVPMatrix,
        kUniformTime,
        kUniformSinTime,
        kUniformCosTime,
        kUniformRandom01,
        kUniformSampler,
        kUniform_MAX,
    };

    CGLProgram();
    virtual ~CGLProgram();

    // Reads both files whole; false when either cannot be read or a shader does not compile.
    bool initWithFile(const char* vShaderFilename, const char* fShaderFilename);
    // Compiles the sources that are not null and attaches them to a new program object; false
    // when a given source does not compile.
    bool initWithVertexShaderByteArray(const char* vShaderByteArray, const char* fShaderByteArray);
    void reset();
    void addAttribute(const char* attributeName, GLuint index);
    // Links and releases the shader objects; on failure prints the log, deletes the program
    // and returns false.
    bool link();
    void updateUniforms();
    void use();
    void setUniformsForBuiltins();

    bool isValid() const { return m_uProgram != 0; }
    GLuint getProgram() const { return m_uProgram; }
    GLint getBuiltinUniformLocation(int which) const { return m_uUniforms[which]; }

    GLint getUniformLocationForName(const char* name) const;
    bool updateUniformLocation(GLint location, void* data, unsigned int bytes);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices);

    // The program's own matrix: while the flag is 1 it is loaded as CC_MVPMatrix instead of the
    // host's matrix. Render targets set it for the duration of one draw.
    void SetOwnMatrix(const float matrix[16]);
    void SetOwnMatrixFlag(int flag) { m_nOwnMatrix = flag; }
    int GetOwnMatrixFlag() const { return m_nOwnMatrix; }

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kUniform_MAX];
    bool m_bUsesTime;
    float m_mat[16];
    int m_nOwnMatrix;

private:
    CGLProgram(const CGLProgram&) = delete;
    CGLProgram& operator=(const CGLProgram&) = delete;
    bool compileShader(GLuint* shader, GLenum type, const char* source);
};

// Selects texture unit 0 and binds the texture to the 2D target.
void cGLBindTexture2D(GLuint textureId);
// Unbinds any vertex array object, then enables generic attribute arrays 0, 1, 2 for the bits
// 0x1, 0x2, 0x4. Never disables an array.
void cGLEnableVertexAttribs(unsigned int flags);
// Column-major orthographic projection.
void cMat4OrthographicProjection(float out[16], float left, float right, float bottom, float top, float nearVal,
                                 float farVal);

// Reads the two counters that drive CC_Random01 (for diagnostics and tests).
void cGLProgramRandomCounters(int* frame, int* num);

#endif  // KESTRUM_GL_CGLPROGRAM_H
