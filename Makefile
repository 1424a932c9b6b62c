# glintorb: `make run` builds and runs the viewer on a bundled model; `make test` builds and
# runs every test. Both install the Debian packages they need when they are missing.

BUILD ?= build
JOBS ?= $(shell nproc)
MODEL ?= knot
MAP ?=
# More ctest options for make test (CI: --repeat until-pass:2).
CTEST_FLAGS ?=
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The build and the viewer; the tests, benchmarks and fuzzing; the window's tests; recordings
# and the package (lintian, the desktop's databases); the text screen; the import; the web page and its browser tests.
PACKAGES := cmake make g++ pkg-config libpng-dev libsdl2-dev libjpeg-dev libimagequant-dev \
            googletest libgtest-dev libbenchmark-dev libosmesa6-dev clang libclang-rt-dev python3 \
            xvfb xauth xdotool imagemagick libx11-dev \
            libgif-dev dpkg-dev lintian shared-mime-info desktop-file-utils libglib2.0-bin \
            libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg \
            zlib1g-dev console-setup-linux \
            libassimp-dev libmeshoptimizer-dev assimp-testmodels \
            emscripten chromium chromium-driver python3-selenium

.PHONY: all setup build run demo test bench fuzz clean install deb turntables looks web serve-web

all: build

# Installs the packages that are missing (apt-get update first, as a fresh machine needs).
setup:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

build: setup
	cmake --preset default -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The viewer on a bundled model, in $(BUILD)/share/glintorb/ where the build puts env.map and the models.
run: build
	@scripts/run.sh $(BUILD) $(MODEL) $(MAP)

# The scripted headless demo alone.
demo: build
	@scripts/demo.sh $(BUILD) $(MODEL) $(MAP)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The web page, in $(BUILD)/web (the build makes it when emscripten is there).
web: build
	cmake --build $(BUILD) --target web
	@echo "The web page is in $(BUILD)/web; make serve-web serves it"

# Serves the web page on 127.0.0.1 with the headers its threads need (PORT=0: a free port).
PORT ?= 0
serve-web: web
	python3 frontends/web/serve.py --port $(PORT) $(BUILD)/web

# Micro-benchmarks and whole-program throughput; writes bench/RESULTS.md.
bench: build
	@scripts/bench.sh $(BUILD)
	@scripts/bench-import.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS seconds (default 60), built with clang in build-fuzz.
FUZZ_SECONDS ?= 60
fuzz: setup
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# Installs the programs, the shared files, the desktop files and the man pages under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in $(BUILD)/package/.
deb: build
	cd $(BUILD) && cpack -G DEB

# The knot under every bundled look, side by side, in docs/looks.png.
looks: build
	@scripts/looks.sh $(BUILD)

# A turntable GIF of every bundled model, in $(BUILD)/turntables/.
turntables: build
	@scripts/turntables.sh $(BUILD)

clean:
	rm -rf $(BUILD)
