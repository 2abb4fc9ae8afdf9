#version 330 core
// Meshes are drawn instanced: each instance carries its model matrix, the
// matrix for its normals, its colour and its style (squash, unlit).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec2 aStyle;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out float vUnlit;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    // The squash scales local Y; normals take the inverse scale.
    float keep = clamp(1.0 - aStyle.x, 0.0, 1.0);
    vec3 p = vec3(aPosition.x, aPosition.y * keep, aPosition.z);
    vec3 n = vec3(aNormal.x, aNormal.y / max(keep, 0.02), aNormal.z);
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * n;
    vColor = aColor;
    vUnlit = aStyle.y;
    vec4 world = model * vec4(p, 1.0);
    vWorld = world.xyz;
    // Looked up a little off the surface, along its normal, so a face does
    // not shadow itself.
    vShadow = uShadowMatrix * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
