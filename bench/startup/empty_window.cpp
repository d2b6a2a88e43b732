// The baseline of the first-window bench: a program that only opens an SDL2 window of the
// sign-in window's size and waits until it is ended (SIGTERM, the default action).
#include <SDL2/SDL.h>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 500, 416, SDL_WINDOW_SHOWN);
    if (window == nullptr) return 1;
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {}
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
