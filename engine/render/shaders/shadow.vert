#version 330 core
// The shadow map's depth pass: the same instances seen from the sun.
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 10) in vec2 aStyle;
uniform mat4 uLightViewProjection;
void main() {
    float keep = clamp(1.0 - aStyle.x, 0.0, 1.0);
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uLightViewProjection * (model * vec4(aPosition.x, aPosition.y * keep, aPosition.z, 1.0));
}
