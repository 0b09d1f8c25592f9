# Start of every DOS program of the project. (Starting a child program, the other
# routine in plain 16-bit assembly, is in swap.S.)
#
# DOS enters with CS = the segment 10h above the PSP, IP = _start - 100h (the
# resident part comes first in the image), and DS = ES = PSP. The program is
# linked to run at offset 100h of the PSP's segment, like a .COM file, so the
# first step (after the processor check) moves CS there; then DS, ES and SS all
# hold the PSP's segment and the stack sits at the top of the program's memory.
#
# The C++ code is compiled by g++ -m16: 32-bit code with operand-size prefixes, so
# the high halves of ESP and of every address must stay zero, and calls push
# 4-byte return addresses (calll / retl).

        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        # Until the processor is known to be a 386, only 8086 instructions. An
        # 8086 or 80186 keeps FLAGS bits 12-15 set; a 286 in real mode keeps them
        # clear; a 386 lets bits 12-14 change.
        pushfw
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      too_old
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %cx
        popfw
        testw   $0x7000, %ax
        jz      too_old
        # DS = PSP, so the linked offsets (from 100h) are right before CS moves too.
        movw    $in_psp_segment, %ax
        pushw   %ds
        pushw   %ax
        lretw
too_old:
        movw    $needs_386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
needs_386:
        .ascii  "This program needs a 386 or later.\r\n$"
in_psp_segment:
        movw    %ds, %ax
        cli
        movw    %ax, %ss
        movl    $dos_stack_top, %esp
        sti
        cld
        movw    %ax, %es
        movw    %ax, %cs:psp_segment

        # Zeroed data: DOS leaves whatever was in memory there.
        movw    $dos_bss_start, %di
        movw    $dos_stack_bottom, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        # The stack gets a known fill below what start-up itself uses, so that a
        # test can tell how deep it was ever used.
        movw    $dos_stack_bottom, %di
        movw    $dos_stack_top - 64, %cx
        subw    %di, %cx
        movb    $0xA5, %al
        rep stosb

        # Give back every paragraph beyond PSP, image, zeroed data and stack, so
        # that the programs this one starts get all other memory.
        movw    $dos_paragraphs, %bx
        movb    $0x4A, %ah
        int     $0x21

        # A drive that is not ready fails the call instead of asking "Abort, Retry,
        # Fail?" over the screen, and Ctrl-Break cannot stop the program halfway
        # (a block half-written, a folder not restored). DOS puts both vectors
        # back from the PSP when the program ends.
        movw    $0x2524, %ax
        movw    $fail_critical_error, %dx
        int     $0x21
        movw    $0x2523, %ax
        movw    $ignore_break, %dx
        int     $0x21

        xorl    %eax, %eax
        movl    %eax, %ebx
        movl    %eax, %ecx
        movl    %eax, %edx
        movl    %eax, %esi
        movl    %eax, %edi
        movl    %eax, %ebp
        calll   dos_start
        # dos_start never returns; end with code 255 should it ever.
        movw    $0x4CFF, %ax
        int     $0x21

# The two handlers stay in the resident part: while a child runs with the rest of
# the program swapped out, the vectors (and the copies DOS keeps in the child's
# PSP) still point at code that is there.
        .section .resident.handlers, "ax"
fail_critical_error:
        movb    $3, %al
        iret
ignore_break:
        iret

        .data
        .globl  psp_segment
psp_segment:
        .word   0
