#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uImage;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
    if (vMode < 0.5)
        oColor = texture(uImage, vUv) * vColor;
    else
        oColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
