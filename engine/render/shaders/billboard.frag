#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uDisc;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (uDisc != 0) {
        float r = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.55, 1.0, r);
    }
    if (c.a <= 0.0) discard;
    oColor = c;
}
