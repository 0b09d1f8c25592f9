/* One real-mode DOS program in one 64 KB segment (CS = DS = SS = the PSP's
   segment, so the PSP lies at offsets 0..FFh and the program from 100h on),
   written as an MZ executable: a 32-byte header without relocations, then the
   load image. The image starts with the resident part (the few routines and
   buffers that stay in memory while a child program runs and the rest of the
   program is swapped out), so that it lies in the lowest paragraphs after the
   PSP and everything above it can be given away. Code, read-only data, data and the constructor list are loaded;
   zeroed data and the stack follow the image in memory only, so the header's
   minimum and maximum allocation both ask for exactly that much. The stack size
   comes from the link command (--defsym=dos_stack_size=...). */

OUTPUT_FORMAT(binary)
ENTRY(_start)

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                              /* "MZ" */
    SHORT(dos_file_size % 512)                 /* bytes in the last 512-byte page */
    SHORT((dos_file_size + 511) / 512)         /* pages */
    SHORT(0)                                   /* relocations: none */
    SHORT(2)                                   /* header paragraphs */
    SHORT(dos_extra_paragraphs)                /* minimum beyond the image */
    SHORT(dos_extra_paragraphs)                /* maximum: no more than that */
    SHORT(0)                                   /* SS relative to the image */
    SHORT(dos_stack_top - 0x100)               /* SP */
    SHORT(0)                                   /* checksum */
    SHORT(_start - 0x100)                      /* IP: _start, behind the resident part */
    SHORT(0)                                   /* CS relative to the image */
    SHORT(0x1C)                                /* relocation table offset */
    SHORT(0)                                   /* overlay */
    LONG(0)                                    /* pad to 32 bytes */
  }

  .image 0x100 : AT(0x20)
  {
    *(.resident .resident.*)
    . = ALIGN(16);
    dos_resident_end = .;
    KEEP(*(.startup))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    dos_init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array .ctors .ctors.*))
    dos_init_array_end = .;
    . = ALIGN(16);
  }
  dos_image_end = .;

  .bss (NOLOAD) :
  {
    dos_bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    dos_bss_end = .;
  }
  dos_stack_bottom = .;
  . = . + dos_stack_size;
  dos_stack_top = .;

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*)
    *(.gnu.* .debug* .stab*)
  }
}

dos_file_size = dos_image_end - 0x100 + 0x20;
dos_extra_paragraphs = (dos_stack_top - dos_image_end) / 16;
/* Paragraphs kept from the PSP on: PSP, image, zeroed data and stack. */
dos_paragraphs = dos_stack_top / 16;
/* While a child runs: the PSP and the resident part only. The rest is what is
   swapped out, in bytes, 4-byte words, kilobytes (XMS) and 16 KB pages (EMS). */
dos_resident_paragraphs = dos_resident_end / 16;
dos_swap_bytes = dos_stack_top - dos_resident_end;
dos_swap_dwords = dos_swap_bytes / 4;
dos_swap_kilobytes = (dos_swap_bytes + 1023) / 1024;
dos_swap_pages = (dos_swap_bytes + 16383) / 16384;

ASSERT(dos_stack_top <= 0xFFF0, "the program does not fit one 64 KB segment")
ASSERT(dos_stack_top % 16 == 0, "the stack top must end on a paragraph")
