#ifndef PEL2D_CCGLPROGRAM_H
#define PEL2D_CCGLPROGRAM_H

// One GL program: two sources compiled after a fixed prelude of built-in uniform declarations,
// the engine's three attribute locations bound before linking, eight built-in uniforms looked
// up after it and fed before every draw. Uniform writes go through a per-program cache that
// skips the GL call when the value has not changed.

#include <GL/gl.h>
#include <GL/glext.h>

#include "cocoa/CCObject.h"

NS_CC_BEGIN

/// Fixed vertex-attribute locations.
enum {
    kCCVertexAttrib_Position,
    kCCVertexAttrib_Color,
    kCCVertexAttrib_TexCoords,

    kCCVertexAttrib_MAX,
};

/// Built-in uniforms by index.
enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,

    kCCUniform_MAX,
};

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"

#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

#define kCCAttributeNameColor "a_color"
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameTexCoord "a_texCoord"

struct _hashUniformEntry;

typedef void (*GLInfoFunction)(GLuint program, GLenum pname, GLint* params);
typedef void (*GLLogFunction)(GLuint program, GLsizei bufsize, GLsizei* length, GLchar* infolog);

class CC_DLL CCGLProgram : public CCObject {
public:
    CCGLProgram();
    virtual ~CCGLProgram();

    /// Creates the program and compiles each given source (a null source leaves that stage
    /// out). A source that does not compile ends the process after printing its log. False
    /// when no program object can be made (no GL context is current).
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    /// The same with the texts of two resource files; false when either cannot be read.
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);

    /// Binds an attribute location; takes effect at the next link.
    void addAttribute(const char* attributeName, GLuint index);
    /// Links and deletes the shader objects. A failed link prints the program's log, deletes
    /// the program (getProgram() becomes 0, so nothing draws with it) and returns false.
    bool link();
    /// Looks the built-in uniforms up, makes the program current and points CC_Texture0 at
    /// texture unit 0.
    void updateUniforms();

    GLint getUniformLocationForName(const char* name);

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

    /// The projection, model-view and combined matrices from the matrix stacks, the time
    /// uniforms when the program uses them, and CC_Random01 when present.
    void setUniformsForBuiltins();

    /// Makes the program current.
    void use();

    /// Whether the value differs from the one last sent for the location (and remembers it).
    /// False for a location below 0. A value longer than the one stored grows the entry.
    bool updateUniformLocation(GLint location, GLvoid* data, unsigned int bytes);

    /// The info logs (null when empty), valid until the autorelease pool drains.
    const char* vertexShaderLog();
    const char* fragmentShaderLog();
    const char* programLog();

    /// Forgets the GL objects without deleting them (their context is gone).
    void reset();

    GLuint getProgram() const { return m_uProgram; }
    GLint getUniformLocation(int builtinIndex) const { return m_uUniforms[builtinIndex]; }
    bool usesTime() const { return m_bUsesTime; }

    const char* description();

private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    const char* logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc);
    void clearUniformCache();

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    struct _hashUniformEntry* m_pHashForUniforms;
    bool m_bUsesTime;
};

NS_CC_END

#endif  // PEL2D_CCGLPROGRAM_H
