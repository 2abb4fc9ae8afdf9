#version 330 core
precision highp float;
out vec4 oColor;
void main() { oColor = vec4(1.0); }
