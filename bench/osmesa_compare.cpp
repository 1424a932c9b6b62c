// glintorb-osmesa: the comparison renderer. Draws the same job as glintorb's solid view with
// Mesa's software OpenGL (OSMesa, llvmpipe on all cores): the same model, the same camera
// turning under a held Right key (this program's own view matrix, frame by frame), map
// coordinates from the rotated vertex normals, nearest filtering, back-face culling, and the
// 8-bit frame read back every frame. Prints one line per model and mode with its frame rate.
//
//   glintorb-osmesa [--data=DIR] [--frames=N] [--models=a,b,...] [--modes=1,2,...]
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/data_option.h"
#include "tests/support/stage.h"

namespace {

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        items.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// Model coordinates to clip coordinates, column-major: the view matrix's right, down and depth
// rows (scaled by 512), then the projection with focal length 256 around the screen centre
// (MAXX / 2, MAXY / 2) in pixels. Window y is the screen row, so the frame reads back top row
// first, as the program's frame buffer is laid out.
void clip_matrix(int width, int height, float far_depth, float out[16]) {
    const float right[4] = {float(matrix00), float(matrix10), 0.0f, 0.0f};
    const float down[4] = {float(matrix01), float(matrix11), float(matrix21), 0.0f};
    const float depth[4] = {float(matrix02), float(matrix12), float(matrix22), float(matrix32)};
    const float cx = float((width - 1) / 2) + 0.5f, cy = float((height - 1) / 2) + 0.5f;
    const float n = 1.0f, f = far_depth;
    for (int c = 0; c < 4; c++) {
        const float r = right[c] / 512.0f, d = down[c] / 512.0f, z = depth[c] / 512.0f;
        out[4 * c + 0] = 2.0f / float(width) * 256.0f * r + (2.0f / float(width) * cx - 1.0f) * z;
        out[4 * c + 1] = 2.0f / float(height) * 256.0f * d + (2.0f / float(height) * cy - 1.0f) * z;
        out[4 * c + 2] = (f + n) / (f - n) * z + (c == 3 ? -2.0f * f * n / (f - n) : 0.0f);
        out[4 * c + 3] = z;
    }
}

// Vertex normal to map position, column-major, as rotate_katheta forms it: the normal's
// right and down components (divided by 512) plus 127, at the texel's centre.
void texture_matrix(float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    const float k = 1.0f / (512.0f * 256.0f);
    out[0] = float(matrix00) * k;
    out[4] = float(matrix10) * k;
    out[8] = 0.0f;
    out[1] = float(matrix01) * k;
    out[5] = float(matrix11) * k;
    out[9] = float(matrix21) * k;
    out[12] = 127.5f / 256.0f;
    out[13] = 127.5f / 256.0f;
    out[15] = 1.0f;
}

struct Result {
    double fps = 0;
    double covered = 0;   // share of the first frame's pixels drawn
};

bool run(const std::string& model_file, const StageMode& m, int frames, Result& result) {
    if (!stage_model(model_file.c_str())) return false;
    const int W = m.width, H = m.height;
    MAXX = W - 1;
    MAXY = H - 1;

    // The context's own buffer stays unused (1 x 1); the frame is drawn into an 8-bit
    // one-channel framebuffer with a depth buffer, so the read-back is one byte per pixel.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (context == nullptr) return false;
    unsigned char unused[4];
    if (!OSMesaMakeCurrent(context, unused, GL_UNSIGNED_BYTE, 1, 1)) return false;
    GLuint framebuffer = 0, renderbuffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_R8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

    // The map as a one-channel texture of palette indices: the red channel read back is the
    // index itself.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 256, 256, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, map);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);

    // Positions and normals once, in buffers the driver keeps; the normal rides as the
    // texture coordinate and the texture matrix rotates it.
    std::vector<float> vertices(size_t(totalvertex) * 6);
    for (uint32_t i = 0; i < totalvertex; i++) {
        for (int a = 0; a < 3; a++) vertices[6 * i + a] = float(vertex[3 * i + a]);
        vertices[6 * i + 3] = float(kauetox[i]);
        vertices[6 * i + 4] = float(kauetoy[i]);
        vertices[6 * i + 5] = float(kauetoz[i]);
    }
    std::vector<GLuint> indices(size_t(polys) * 3);
    for (size_t k = 0; k < indices.size(); k++) indices[k] = GLuint(wpoly[k]);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glTexCoordPointer(3, GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));

    // Kept: triangles whose normal points away from the eye. In window coordinates (x right,
    // y the screen row) they wind counter-clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    std::vector<unsigned char> frame(size_t(W) * H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const float far_depth = 4.0f * float(mi) + 4.0f * float(radius) + 16.0f;
    auto draw = [&]() {
        th += dth;
        if (th > 360) th -= 360;
        setup_view();
        float matrix[16];
        glMatrixMode(GL_PROJECTION);
        clip_matrix(W, H, far_depth, matrix);
        glLoadMatrixf(matrix);
        glMatrixMode(GL_TEXTURE);
        texture_matrix(matrix);
        glLoadMatrixf(matrix);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        glReadPixels(0, 0, W, H, GL_RED, GL_UNSIGNED_BYTE, frame.data());
    };

    // The share of the frame drawn: cleared to 255 and to 0 in turn, a drawn pixel differs
    // from one of the two.
    th = -dth;
    glClearColor(1, 0, 0, 0);
    draw();
    std::vector<unsigned char> first(frame);
    th = -dth;
    glClearColor(0, 0, 0, 0);
    draw();
    size_t drawn = 0;
    for (size_t i = 0; i < frame.size(); i++) drawn += (first[i] != 255 || frame[i] != 0) ? 1 : 0;
    result.covered = double(drawn) / (double(W) * H);

    for (int i = 0; i < frames / 10; i++) draw();   // warm-up
    th = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) draw();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.fps = frames / seconds;

    glDeleteBuffers(2, buffers);
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    OSMesaDestroyContext(context);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data_dir = ".";
    int frames = 2000;
    std::vector<std::string> models(std::begin(STAGE_MODELS), std::end(STAGE_MODELS));
    std::vector<std::string> modes = {"1", "2", "3", "4", "5"};
    const OptionTable command = {
        "glintorb-osmesa",
        "usage: glintorb-osmesa [--data=DIR] [--frames=N] [--models=a,b] [--modes=1,2]\n"
        "Draws the bundled models as glintorb does, in OpenGL on Mesa's software renderer, and\n"
        "prints the frames per second of each model in each mode, for comparison.\n"
        "Options:\n",
        {
            stage_data_option(data_dir),
            {{"--frames"}, "N", "frames drawn per model and mode (default 2000)",
             option_int(frames, 1, 100000000, "--frames takes a whole number from 1")},
            {{"--models"}, "LIST", "the models, by name, separated by commas (default: the bundled ones)",
             [&models](const std::string& list) {
                 models = split(list);
                 return std::string();
             }},
            {{"--modes"}, "LIST", "the display modes 1 to 5, separated by commas (default: all)",
             [&modes](const std::string& list) {
                 modes = split(list);
                 return std::string();
             }},
        },
        ""};
    if (!command.parse(argc, argv).empty()) command.usage_error("takes no file names");
    // llvmpipe on every core unless told otherwise.
    if (std::getenv("LP_NUM_THREADS") == nullptr) {
        setenv("LP_NUM_THREADS", std::to_string(std::thread::hardware_concurrency()).c_str(), 1);
    }
    if (!stage_envmap((data_dir + "/env.map").c_str())) {
        std::fprintf(stderr, "glintorb-osmesa: cannot read %s/env.map\n", data_dir.c_str());
        return 1;
    }
    bool first = true;
    for (const std::string& model : models) {
        for (const std::string& key : modes) {
            const int index = std::atoi(key.c_str()) - 1;
            if (index < 0 || index >= int(std::size(STAGE_MODES))) continue;
            const StageMode& m = STAGE_MODES[index];
            Result r;
            if (!run(data_dir + "/" + model + ".plg", m, frames, r)) {
                std::fprintf(stderr, "glintorb-osmesa: %s in %s failed\n", model.c_str(), m.name);
                return 1;
            }
            if (first) {
                // The context is gone by now; report the renderer from a small one.
                OSMesaContext probe = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
                unsigned char pixel[4 * 16];
                if (probe != nullptr && OSMesaMakeCurrent(probe, pixel, GL_UNSIGNED_BYTE, 4, 4)) {
                    std::printf("renderer %s threads %s\n",
                                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                std::getenv("LP_NUM_THREADS"));
                }
                if (probe != nullptr) OSMesaDestroyContext(probe);
                first = false;
            }
            std::printf("osmesa %s %s fps %.1f covered %.3f\n", model.c_str(), m.name, r.fps, r.covered);
            std::fflush(stdout);
        }
    }
    return 0;
}
