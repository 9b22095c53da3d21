from lindhard._core import fft, fft2
